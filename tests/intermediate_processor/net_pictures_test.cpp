// The net pictures' steps on a blank picture: the random jitter of the axes,
// the marks (their size, colours, opposite marks and projections), the nets
// and the legends.
#include "net_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "net_projection.h"
#include "test_support.h"

namespace tarsel::ip {
namespace {

using test::background;
using test::grey_picture;
using test::new_state;

// A state holding the given lines as if loaded, drawing onto a blank picture.
std::unique_ptr<NetState> state_with(const std::vector<CdmFields>& lines, int width = 770, int height = 385)
{
    auto s = new_state();
    s->EntryCount = std::uint32_t(lines.size());
    s->MinFitness = 0xFFFFFFFFu;
    s->MaxFitness = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CdmFields& l = lines[i];
        s->Entries[i] = {float(l.sigma1_azimuth), float(l.sigma1_plunge),     float(l.sigma3_azimuth),
                         float(l.sigma3_plunge),  std::uint8_t(l.phi_tenths), std::uint32_t(l.fitness)};
        s->MinFitness = std::min(s->MinFitness, std::uint32_t(l.fitness));
        s->MaxFitness = std::max(s->MaxFitness, std::uint32_t(l.fitness));
    }
    s->image = grey_picture(width, height);
    s->MarkUnit = mark_unit_of(height);
    LayOutNets(*s);
    return s;
}

// Number of pixels of each colour other than the background, on the left
// (net 0) or right (net 1) half of the picture.
std::map<int, int> mark_colours(const Picture& p, int net)
{
    std::map<int, int> count;
    for (int y = 0; y < p.height; ++y)
        for (int x = net == 0 ? 0 : p.width / 2; x < (net == 0 ? p.width / 2 : p.width); ++x)
            if (p.at(x, y) != background)
                ++count[p.at(x, y)];
    return count;
}

int mark_pixels(const Picture& p, int net)
{
    int n = 0;
    for (const auto& [colour, pixels] : mark_colours(p, net))
        n += pixels;
    return n;
}

enum class Marks { hue, sat };

void plot(NetState& s, Marks kind, Projection projection = Projection::schmidt)
{
    test::RecordingView view;
    Canvas canvas(s.image);
    s.random.state = 0;
    const int zero_divides =
        kind == Marks::hue ? PlotHueMarks(s, canvas, projection, view) : PlotSatMarks(s, canvas, projection, view);
    EXPECT_EQ(zero_divides, 0);
    EXPECT_TRUE(view.messages.empty());
}

TEST(RandomGenerator, LinearCongruentialSequenceFromZero)
{
    RandomGenerator r;
    EXPECT_EQ(r.draw(), 1.0 / 4294967296.0);
    EXPECT_EQ(r.draw(), 134775814.0 / 4294967296.0);
    EXPECT_EQ(r.state, 134775814u);
    r.state = 0xFFFFFFFFu; // wraps modulo 2^32: -134775813 + 1
    EXPECT_EQ(r.draw(), double(std::uint32_t(0u - 134775812u)) / 4294967296.0);
}

TEST(JitterAxis, ThreeDrawsInXYZOrder)
{
    // The vertical axis: its perturbed direction is that of (dx, dy).
    RandomGenerator r;
    bool zero_length = true;
    const AxisDegrees a = JitterAxis(r, {0.0f, 90.0f}, zero_length);
    RandomGenerator expect;
    const double dx = float((expect.draw() - 0.5) * 0.15), dy = float((expect.draw() - 0.5) * 0.15),
                 dz = float((expect.draw() - 0.5) * 0.15);
    EXPECT_EQ(r.state, expect.state);
    const double azimuth = 90.0 - std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    const double plunge = 90.0 - std::atan2(std::hypot(dx, dy), 1.0 - dz) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(a.Azimuth, azimuth, 1e-3);
    EXPECT_NEAR(a.Plunge, plunge, 1e-3);
    EXPECT_FALSE(zero_length);
}

TEST(JitterAxis, StaysNearTheAxisAndInTheLowerHemisphere)
{
    RandomGenerator r;
    for (float plunge : {-90.0f, -30.0f, -1.0f, 0.0f, 2.0f, 45.0f, 89.0f}) {
        for (float azimuth : {0.0f, 123.0f, 359.0f, 480.0f}) {
            bool zero_length = true;
            const AxisDegrees a = JitterAxis(r, {azimuth, plunge}, zero_length);
            EXPECT_FALSE(zero_length);
            EXPECT_GE(a.Plunge, 0.0f) << azimuth << "/" << plunge;
            // Within 0.075 per component of the unit vector (or of its opposite).
            const Vector3 u = AxisToVector({azimuth, plunge}), v = AxisToVector(a);
            EXPECT_GT(std::fabs(DotProduct(u, v)), 0.98f) << azimuth << "/" << plunge;
        }
    }
}

// A unit vector moved by at most 0.075 per component never vanishes, so no
// file brings this about: the step after the draws shows that a vector moved
// onto zero is reported, and the picture command's report shows that each
// such axis reaches the view as its own "Zero divide".
TEST(ZeroDivide, AVectorMovedOntoZeroIsReportedAndToldOncePerOccurrence)
{
    bool zero_length = false;
    const AxisDegrees up = moved_axis({0.0f, -90.0f}, {0.0f, 0.0f, -1.0f}, zero_length);
    EXPECT_TRUE(zero_length);
    EXPECT_EQ(up.Azimuth, 90.0f); // VectorToPolar's (0, 0)
    EXPECT_EQ(up.Plunge, -90.0f);
    moved_axis({0.0f, -90.0f}, {0.0f, 0.0f, -0.5f}, zero_length);
    EXPECT_FALSE(zero_length);

    for (int count : {0, 1, 3}) {
        test::RecordingView view;
        tell_zero_divides(count, view);
        EXPECT_EQ(view.messages, std::vector<std::string>(std::size_t(count), "Zero divide")) << count;
    }
}

TEST(PlotMarks, MarkSizeFollowsThePictureHeight)
{
    struct Case {
        int height, pixels_per_mark;
    } cases[] = {{385, 16}, {130, 4}, {120, 0}};
    for (const Case& c : cases) {
        auto s = state_with({{30, 40, 200, 60, 3, 0}}, 770, c.height);
        plot(*s, Marks::hue);
        EXPECT_EQ(mark_pixels(s->image, 0), c.pixels_per_mark) << c.height;
        EXPECT_EQ(mark_pixels(s->image, 1), c.pixels_per_mark) << c.height;
    }
}

TEST(PlotMarks, PlungesBelowFiveGetAnOppositeMark)
{
    struct Case {
        float plunge;
        int marks;
    } cases[] = {{4.9f, 2}, {5.0f, 1}, {0.0f, 2}, {-3.0f, 2}, {30.0f, 1}};
    for (const Case& c : cases) {
        auto s = state_with({{90, 0, 0, 45, 7, 0}});
        s->Entries[0].Sigma1Plunge = c.plunge;
        plot(*s, Marks::hue);
        EXPECT_EQ(mark_pixels(s->image, 0), 16 * c.marks) << c.plunge;
        EXPECT_EQ(mark_colours(s->image, 0), (std::map<int, int>{{7, 16 * c.marks}})) << c.plunge;
        EXPECT_EQ(mark_pixels(s->image, 1), 16);
    }
    // The opposite mark comes from three further draws.
    auto s = state_with({{90, 4, 0, 45, 7, 0}});
    plot(*s, Marks::hue);
    EXPECT_EQ(s->random.state, [] {
        RandomGenerator r;
        for (int i = 0; i < 9; ++i)
            r.draw();
        return r.state;
    }());
}

// Four entries whose axes lie far apart, so that no two marks overlap.
std::vector<CdmFields> spread(const std::vector<int>& fitness)
{
    std::vector<CdmFields> lines;
    for (std::size_t i = 0; i < fitness.size(); ++i)
        lines.push_back({int(90 * i), 45, int(90 * i + 45), 45, int(i) * 3 + 1, fitness[i]});
    return lines;
}

TEST(PlotMarks, SaturationColoursScaleTheFitnessRange)
{
    struct Case {
        std::vector<int> fitness;
        std::map<int, int> colours; // colour -> pixels on one net
    } cases[] = {
        {{0, 500, 1000}, {{0, 16}, {127, 16}, {255, 16}}}, // 127.4999976 rounds down
        {{0, 1, 2, 3}, {{0, 16}, {85, 16}, {170, 16}, {255, 16}}},
        {{40, 40, 50}, {{0, 32}, {255, 16}}},
    };
    for (const Case& c : cases) {
        auto s = state_with(spread(c.fitness));
        plot(*s, Marks::sat);
        EXPECT_EQ(mark_colours(s->image, 0), c.colours);
        EXPECT_EQ(mark_colours(s->image, 1), c.colours);
    }
}

TEST(PlotMarks, HueColourIsTheStressRatioClass)
{
    auto s = state_with({{10, 45, 100, 45, 10, 0}, {190, 45, 280, 45, 0, 9}});
    plot(*s, Marks::hue);
    EXPECT_EQ(mark_colours(s->image, 0), (std::map<int, int>{{0, 16}, {10, 16}}));
}

TEST(PlotMarks, HueAndSaturationMarksCoverTheSamePixels)
{
    std::vector<CdmFields> run = test::synthetic_run();
    for (CdmFields& l : run)
        l.fitness = l.fitness % 1001 / 2 * 2; // 0..1000; colour 200 is 783..786
    for (CdmFields& l : run)
        if (l.fitness >= 783 && l.fitness <= 786)
            l.fitness = 782;
    for (Projection projection : {Projection::schmidt, Projection::wulff}) {
        auto hue = state_with(run), sat = state_with(run);
        plot(*hue, Marks::hue, projection);
        plot(*sat, Marks::sat, projection);
        int marked = 0;
        for (std::size_t i = 0; i < hue->image.pixels.size(); ++i) {
            const bool h = hue->image.pixels[i] != background, t = sat->image.pixels[i] != background;
            ASSERT_EQ(h, t) << "pixel " << i;
            marked += h;
        }
        EXPECT_GT(marked, 50000);
    }
}

TEST(PlotMarks, ProjectionChoiceMovesTheMarks)
{
    auto schmidt = state_with(spread({0, 1})), wulff = state_with(spread({0, 1}));
    plot(*schmidt, Marks::hue, Projection::schmidt);
    plot(*wulff, Marks::hue, Projection::wulff);
    EXPECT_NE(schmidt->image.pixels, wulff->image.pixels);
    EXPECT_EQ(mark_pixels(schmidt->image, 0), mark_pixels(wulff->image, 0));
}

TEST(DrawNets, CirclesInBlackAndWhiteOutside)
{
    auto s = state_with({});
    Canvas c(s->image);
    c.brush_colour = 9;
    fill_rect(c, 4, 4, 12, 12);       // a mark outside the nets: whitened
    fill_rect(c, 188, 186, 196, 194); // a mark at the left centre: kept
    DrawNets(*s, c);
    const Picture& p = s->image;
    EXPECT_EQ(c.pen_width, 3);
    for (auto [x, y] : {std::pair{367, 190}, {192, 15}, {17, 190}, {192, 365}, {576 + 175, 190}, {576, 365}})
        EXPECT_EQ(p.at(x, y), 0) << x << "," << y; // grey level 0 is the black of this table
    for (auto [x, y] : {std::pair{1, 1}, {8, 8}, {384, 190}, {769, 384}, {0, 384}, {192, 10}})
        EXPECT_EQ(p.at(x, y), 255) << x << "," << y;
    for (auto [x, y] : {std::pair{192, 190 - 170}, {576 + 170, 190}, {300, 250}})
        EXPECT_EQ(p.at(x, y), background) << x << "," << y;
    EXPECT_EQ(p.at(192, 190), 9);
}

TEST(Legends, HueBoxesForMarkUnit38)
{
    auto s = state_with({});
    Canvas c(s->image);
    DrawHueLegend(*s, c);
    const Picture& p = s->image;
    for (int i = 0; i <= 10; ++i) {
        const int left = 340 + 8 * i;
        for (auto [x, y] : {std::pair{left, 304}, {left + 7, 304}, {left, 379}, {left + 7, 379}})
            EXPECT_EQ(p.at(x, y), i) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{339, 340}, {428, 340}, {384, 303}, {384, 380}})
        EXPECT_EQ(p.at(x, y), background) << x << "," << y;
}

TEST(Legends, SaturationLinesFromRow380UpToRow304)
{
    EXPECT_EQ(sat_legend_row(38, 0), 380);
    EXPECT_EQ(sat_legend_row(38, 128), 342);
    EXPECT_EQ(sat_legend_row(38, 255), 304);
    auto s = state_with({});
    Canvas c(s->image);
    c.pen_width = 3;
    DrawSatLegend(*s, c);
    const Picture& p = s->image;
    EXPECT_EQ(p.at(384, 303), 255);
    EXPECT_EQ(p.at(384, 381), 1); // lines 0 and 1 share row 380; 1 is drawn last
    EXPECT_EQ(p.at(384, 302), background);
    EXPECT_EQ(p.at(384, 382), background);
    // Darker downwards, the same across the legend's width.
    for (int y = 303; y <= 381; ++y) {
        if (y > 303) {
            EXPECT_LE(p.at(384, y), p.at(384, y - 1)) << y;
        }
        for (int x = 340; x <= 427; ++x)
            ASSERT_EQ(p.at(x, y), p.at(384, y)) << x << "," << y;
    }
    EXPECT_EQ(p.at(430, 342), background);
    EXPECT_EQ(p.at(337, 342), background);
}

} // namespace
} // namespace tarsel::ip
