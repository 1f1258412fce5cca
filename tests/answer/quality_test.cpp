#include "answer/quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarsel::answer {
namespace {

constexpr double degrees = 180.0 / std::numbers::pi;

// Two azimuths theta either side of a line have doubled angles +-2 theta,
// whose mean resultant is cos 2 theta: the deviation is
// sqrt(-2 ln cos 2 theta) / 2.
double two_sided(double theta)
{
    return std::sqrt(-2.0 * std::log(std::cos(2.0 * theta / degrees))) / 2.0 * degrees;
}

TEST(AxialCircularDeviation, DoubledAnglesOfLines)
{
    using Azimuths = std::vector<std::optional<double>>;
    struct Case {
        const char* what;
        Azimuths azimuths;
        std::optional<double> deviation;
    };
    const Case cases[] = {
        {"all the same", {40.0, 40.0, 40.0}, 0.0},
        {"5 degrees either side", {35.0, 45.0}, two_sided(5.0)},
        {"20 degrees either side", {20.0, 60.0, 20.0, 60.0}, two_sided(20.0)},
        {"either side of north", {179.0, 1.0}, two_sided(1.0)},
        {"one line written at both ends", {10.0, 190.0}, 0.0},
        {"perpendicular lines: no mean", {0.0, 90.0}, std::nullopt},
        {"half undetermined: the resultant halves",
         {10.0, std::nullopt},
         std::sqrt(-2.0 * std::log(0.5)) / 2.0 * degrees},
        {"all undetermined", {std::nullopt, std::nullopt}, std::nullopt},
        {"none at all", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> d = axial_circular_deviation(c.azimuths);
        ASSERT_EQ(d.has_value(), c.deviation.has_value());
        if (d) {
            EXPECT_NEAR(*d, *c.deviation, 1e-6);
        }
    }
}

TEST(QualityClass, WorldStressMapBoundaries)
{
    struct Case {
        std::optional<double> deviation;
        char quality;
    };
    const Case cases[] = {{0.0, 'A'},   {15.0, 'A'}, {15.01, 'B'}, {20.0, 'B'}, {20.01, 'C'},       {25.0, 'C'},
                          {25.01, 'D'}, {40.0, 'D'}, {40.01, 'E'}, {90.0, 'E'}, {std::nullopt, 'E'}};
    for (const Case& c : cases)
        EXPECT_EQ(quality_class(c.deviation, 30, 10), c.quality) << (c.deviation ? *c.deviation : -1.0);
    // More than a third of the data unexplained: E, whatever the scatter.
    EXPECT_EQ(quality_class(3.0, 30, 11), 'E');
    EXPECT_EQ(quality_class(3.0, 31, 10), 'A');
}

// A spread of SHmax over fewer than 100 resamples is not graded, and the
// answer says why.
TEST(QualityWithheld, BelowAHundredResamples)
{
    const std::string few = "; the quality needs at least 100, as the spread of SHmax over fewer says little";
    const std::pair<int, std::optional<std::string>> cases[] = {
        {0, "no resamples; the quality needs at least 100"},
        {1, "only 1 resample" + few},
        {5, "only 5 resamples" + few},
        {99, "only 99 resamples" + few},
        {100, std::nullopt},
        {1000000, std::nullopt},
    };
    for (const auto& [resamples, note] : cases)
        EXPECT_EQ(quality_withheld(resamples), note) << resamples;
}

TEST(Warnings, FewDataAndManyUnexplained)
{
    struct Case {
        std::size_t data, beyond;
        bool few, mixed;
    };
    const Case cases[] = {{9, 0, true, false},   {10, 0, false, false}, {30, 10, false, false},
                          {30, 11, false, true}, {6, 3, true, true},    {1, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beyond << " of " << c.data);
        const std::vector<std::string> w = warnings_of(c.data, c.beyond, 30.0);
        ASSERT_EQ(w.size(), std::size_t(c.few) + std::size_t(c.mixed));
        if (c.few) {
            EXPECT_NE(w.front().find("fewer than 10"), std::string::npos) << w.front();
        }
        if (c.mixed) {
            EXPECT_NE(w.back().find("several stress states"), std::string::npos) << w.back();
            EXPECT_NE(w.back().find("above 30 degrees"), std::string::npos) << w.back();
        }
    }
}

} // namespace
} // namespace tarsel::answer
