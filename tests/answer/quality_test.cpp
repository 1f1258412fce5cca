#include "answer/quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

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

// Facts that pass every bound of A: only the count of distinct data left
// to set the letter.
QualityFacts clear_facts(std::size_t distinct_data)
{
    QualityFacts f;
    f.distinct_data = distinct_data;
    f.data_count = 300;
    f.not_explained = 0;
    f.sigma1 = f.sigma2 = f.sigma3 = 8.0;
    f.phi_width = 0.15;
    f.shmax_deviation = 3.0;
    return f;
}

const QualityBounds& bounds_of(char letter)
{
    for (const QualityBounds& b : quality_bounds)
        if (b.letter == letter)
            return b;
    throw std::logic_error("no such letter");
}

// The World Stress Map's counts of fault-slip data: however tight the
// state, fewer distinct data cap the letter.
TEST(QualityClass, NeverBetterThanTheDataCountAllows)
{
    const std::pair<std::size_t, char> cases[] = {{1000, 'A'}, {25, 'A'}, {24, 'B'}, {15, 'B'}, {14, 'C'},
                                                  {10, 'C'},   {9, 'D'},  {6, 'D'},  {5, 'E'},  {0, 'E'}};
    for (const auto& [distinct, letter] : cases)
        EXPECT_EQ(quality_class(clear_facts(distinct)), letter) << distinct << " distinct data";
}

// Each criterion alone, just within a letter's bound and just beyond it:
// the letter is the best whose every bound holds.
TEST(QualityClass, EachCriterionLowersTheLetterAlone)
{
    struct Case {
        const char* what;
        void (*set)(QualityFacts&, const QualityBounds&, double);
    };
    const Case cases[] = {
        {"not explained",
         // Of 300 data: 15, 30, 60 and 100 at the bounds, one more beyond.
         [](QualityFacts& f, const QualityBounds& b, double d) {
             f.not_explained = std::size_t(std::lround(b.most_unexplained * 300.0)) + (d > 0.0);
         }},
        {"sigma1", [](QualityFacts& f, const QualityBounds& b, double d) { f.sigma1 = b.widest_cone + d; }},
        {"sigma2", [](QualityFacts& f, const QualityBounds& b, double d) { f.sigma2 = b.widest_cone + d; }},
        {"sigma3", [](QualityFacts& f, const QualityBounds& b, double d) { f.sigma3 = b.widest_cone + d; }},
        {"Phi", [](QualityFacts& f, const QualityBounds& b, double d) { f.phi_width = b.widest_phi + d; }},
        {"SHmax",
         [](QualityFacts& f, const QualityBounds& b, double d) { f.shmax_deviation = b.widest_shmax_deviation + d; }},
    };
    const char letters[] = {'A', 'B', 'C', 'D'};
    for (const Case& c : cases)
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(::testing::Message() << c.what << " at the bound of " << letters[k]);
            QualityFacts at = clear_facts(100), beyond = clear_facts(100);
            c.set(at, bounds_of(letters[k]), 0.0);
            c.set(beyond, bounds_of(letters[k]), 1e-6);
            EXPECT_EQ(quality_class(at), letters[k]);
            EXPECT_EQ(quality_class(beyond), k == 3 ? 'E' : letters[k + 1]);
        }
    // The old rule stays: more than a third not explained is E.
    QualityFacts third = clear_facts(30);
    third.data_count = 30;
    third.not_explained = 10;
    EXPECT_EQ(quality_class(third), 'D');
    third.not_explained = 11;
    EXPECT_EQ(quality_class(third), 'E');
    QualityFacts undetermined = clear_facts(100);
    undetermined.shmax_deviation.reset();
    EXPECT_EQ(quality_class(undetermined), 'E');
}

// Where Phi reaches 0 or 1 two axes are interchangeable: their cones, and
// SHmax that turns with them, do not lower the letter; the axis the data
// fix still does.
TEST(QualityClass, FreeAxesDoNotLowerTheLetter)
{
    struct Case {
        const char* what;
        double phi_low, phi_high;
        bool free1, free2, free3;
    };
    const Case cases[] = {{"inside", 0.2, 0.6, false, false, false},
                          {"reaching 0", 0.0, 0.3, false, true, true},
                          {"reaching 1", 0.7, 1.0, true, true, false},
                          {"0 to 1", 0.0, 1.0, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Confidence conf;
        conf.phi_low = c.phi_low;
        conf.phi_high = c.phi_high;
        const FreeAxes free = free_axes_of(conf);
        EXPECT_EQ(free.sigma1, c.free1);
        EXPECT_EQ(free.sigma2, c.free2);
        EXPECT_EQ(free.sigma3, c.free3);
    }
    QualityFacts f = clear_facts(100);
    f.free = {false, true, true}; // Phi near 0: sigma2 and sigma3 free
    f.sigma2 = f.sigma3 = 80.0;
    f.shmax_deviation.reset();
    EXPECT_EQ(quality_class(f), 'A');
    f.sigma1 = bounds_of('B').widest_cone + 1.0;
    EXPECT_EQ(quality_class(f), 'C') << "the fixed axis still counts";
    f = clear_facts(100);
    f.free = {true, true, false}; // Phi near 1: sigma1 and sigma2 free
    f.sigma1 = f.sigma2 = 80.0;
    f.shmax_deviation = 60.0;
    EXPECT_EQ(quality_class(f), 'A');
    f.sigma3 = 80.0;
    EXPECT_EQ(quality_class(f), 'E');
}

// The facts are those the report prints: a cone of 13.04 degrees shows as
// 13.0 and is within A's 13; a Phi interval of float grid steps a hair
// over 0.40 wide is 0.40.
TEST(QualityFacts, GradedAsPrinted)
{
    Confidence c;
    c.sigma1 = 13.04;
    c.sigma2 = 12.0;
    c.sigma3 = 13.06;
    c.phi_low = double(0.15f);
    c.phi_high = double(0.55f);
    c.shmax_deviation = 15.04;
    ASSERT_GT(c.phi_high - c.phi_low, 0.40);
    const QualityFacts f = quality_facts(c, 30, 40, 2);
    EXPECT_EQ(f.sigma1, 13.0);
    EXPECT_EQ(f.sigma3, 13.1);
    EXPECT_EQ(f.phi_width, 0.40);
    EXPECT_EQ(f.shmax_deviation, 15.0);
    EXPECT_EQ(f.unexplained_share(), 0.05);
    EXPECT_FALSE(f.free.sigma1 || f.free.sigma2 || f.free.sigma3);
    EXPECT_EQ(quality_class(f), 'B');
    EXPECT_EQ(held_by_text(f, 'B'), "sigma3 cone 13.1 deg");
}

// The report says what kept the letter from the one above.
TEST(QualityClass, WhatHoldsTheLetterDown)
{
    QualityFacts f = clear_facts(18);
    f.sigma1 = bounds_of('A').widest_cone + 4.0;
    const char letter = quality_class(f);
    ASSERT_EQ(letter, 'B');
    EXPECT_EQ(quality_held_by(f, letter), (std::vector<Criterion>{Criterion::data, Criterion::sigma1}));
    char expected[80];
    std::snprintf(expected, sizeof expected, "18 distinct data, sigma1 cone %.1f deg", f.sigma1);
    EXPECT_EQ(held_by_text(f, letter), expected);
    EXPECT_TRUE(quality_held_by(clear_facts(30), 'A').empty());
    QualityFacts e = clear_facts(4);
    e.data_count = 4;
    e.not_explained = 2;
    e.shmax_deviation.reset();
    EXPECT_EQ(held_by_text(e, quality_class(e)), "4 distinct data, 2 of 4 data not explained, SHmax undetermined");
}

// The reduced tensor's four unknowns: fewer data get no answer, and
// copies of one datum count once.
TEST(TooFewData, FourUnknowns)
{
    const std::string why = ": a stress state needs at least 4, as the reduced tensor has four unknowns";
    EXPECT_EQ(too_few_data(1, 1), "only 1 datum" + why);
    EXPECT_EQ(too_few_data(3, 3), "only 3 data" + why);
    EXPECT_EQ(too_few_data(6, 2), "only 2 distinct of 6 data" + why);
    EXPECT_EQ(too_few_data(4, 4), std::nullopt);
    EXPECT_EQ(too_few_data(40, 39), std::nullopt);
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
