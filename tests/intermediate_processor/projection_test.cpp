/*
 * Checks the layout of the two nets in a picture and the pixels at which axes plot on them,
 * against fixed expected values. A picture and its mark unit go into a NetState, LayOutNets fills
 * in the pair of nets, and the projections take that pair with an index, 0 for the left net and 1
 * for the right. Tests that need nets build their own, so none depends on another having run.
 */
#include "net_projection.h"

#include <gtest/gtest.h>

#include "net_pictures.h"
#include "test_support.h"

namespace tarsel::ip {
namespace {

// The nets of a 770 x 385 picture: radius 175, area radius 247, centres
// (192, 190) and (576, 190).
NetPair nets_of(int width, int height)
{
    auto state = std::make_unique<NetState>();
    state->image = make_picture(width, height, 8, test::grey_table());
    state->MarkUnit = mark_unit_of(height);
    LayOutNets(*state);
    return state->Nets;
}

TEST(LayOutNets, PictureSizesGiveTheirNets)
{
    // Heights 380, 385 and 389 share mark unit 38 and so must give the same nets. The area radius
    // is the radius times the square root of two, in whole pixels: 175 gives 247, 184 gives 260.
    struct Case {
        int width, height;
        int mark_unit, radius;
        float area_radius;
        int left, right, centre_y;
    } cases[] = {
        {770, 385, 38, 175, 247, 192, 576, 190},
        {800, 400, 40, 184, 260, 200, 600, 200},
        {770, 380, 38, 175, 247, 192, 576, 190},
        {770, 389, 38, 175, 247, 192, 576, 190},
    };
    for (const Case& c : cases) {
        auto state = std::make_unique<NetState>();
        state->image = make_picture(c.width, c.height, 8, test::grey_table());
        state->MarkUnit = mark_unit_of(c.height);
        LayOutNets(*state);
        EXPECT_EQ(state->MarkUnit, c.mark_unit);
        for (int i = 0; i < 2; ++i) {
            const NetFrame& n = state->Nets[std::size_t(i)];
            EXPECT_EQ(n.Radius, c.radius) << c.width << "x" << c.height;
            EXPECT_EQ(n.AreaRadius, c.area_radius);
            EXPECT_EQ(n.CenterX, i == 0 ? c.left : c.right);
            EXPECT_EQ(n.CenterY, c.centre_y);
        }
    }
}

TEST(Projections, EightAxesOnTheNetOfA770By385Picture)
{
    // For {45, 30} half the angle from vertical is 30 degrees, so Schmidt plots 247 x sin 30 =
    // 123.5 from the centre and Wulff 175 x tan 30 = 101. At azimuth 45 that is 87 or 71 pixels
    // both right and up: (279, 103) and (263, 119). The negative plunge of {200, -3} lands just
    // outside the circle.
    struct Case {
        AxisDegrees axis;
        PixelPoint schmidt, wulff;
    } cases[] = {
        {{90, 0}, {367, 190}, {367, 190}}, {{0, 0}, {192, 15}, {192, 15}},      {{180, 0}, {192, 365}, {192, 365}},
        {{270, 0}, {17, 190}, {17, 190}},  {{45, 30}, {279, 103}, {263, 119}},  {{120, 60}, {247, 222}, {233, 213}},
        {{0, 90}, {192, 190}, {192, 190}}, {{200, -3}, {131, 358}, {129, 363}},
    };
    const NetPair nets = nets_of(770, 385);
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectSchmidt(nets, 0, c.axis), c.schmidt) << c.axis.Azimuth << "/" << c.axis.Plunge;
        EXPECT_EQ(ProjectWulff(nets, 0, c.axis), c.wulff) << c.axis.Azimuth << "/" << c.axis.Plunge;
        // The right net is the left one moved by 384 columns.
        EXPECT_EQ(ProjectSchmidt(nets, 1, c.axis), AddPoint(c.schmidt, {384, 0}));
        EXPECT_EQ(ProjectWulff(nets, 1, c.axis), AddPoint(c.wulff, {384, 0}));
    }
}

TEST(Projections, AzimuthsBeyond360PlotAsTheirRemainder)
{
    const NetPair nets = nets_of(770, 385);
    for (ProjectFunction project : {ProjectSchmidt, ProjectWulff}) {
        EXPECT_EQ(project(nets, 0, {480, 60}), project(nets, 0, {120, 60}));
        EXPECT_EQ(project(nets, 1, OppositeAxis({300, 2})), project(nets, 1, {120, -2}));
    }
}

TEST(Projections, UpwardAxesLandOutsideTheCircleAndStayFinite)
{
    const NetPair nets = nets_of(770, 385);
    // Straight up is infinitely far in the equal-angle net; the point must
    // still be a well-defined pixel far off the picture.
    const PixelPoint up = ProjectWulff(nets, 0, {0, -90});
    // Any side will do, as only the distance matters here.
    EXPECT_TRUE(up.x < -100000 || up.x > 100000 || up.y < -100000 || up.y > 100000);
    const PixelPoint s = ProjectSchmidt(nets, 0, {0, -90});
    EXPECT_EQ(s, (PixelPoint{192, 190 - 247}));
}

TEST(PixelPoints, AddAndSubtract)
{
    EXPECT_EQ(AddPoint({3, -4}, {2, 2}), (PixelPoint{5, -2}));
    EXPECT_EQ(SubtractPoint({3, -4}, {2, 2}), (PixelPoint{1, -6}));
}

} // namespace
} // namespace tarsel::ip
