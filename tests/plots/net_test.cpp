// The nets in double: the projections against their closed forms and the
// BMP pictures' own pixels, the density of lines and its contours against
// fields whose answer is known.
#include "plots/net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#ifdef TARSEL_WITH_IP_CORE
#include "net_projection.h"
#endif

namespace tarsel::plots {
namespace {

using geometry::Vector;

constexpr double degree = M_PI / 180.0;

Vector line(double trend, double plunge)
{
    return geometry::unit_vector({trend, plunge});
}

// Where a line must land: r in the direction of its trend, north up.
struct ProjectionCase {
    double trend, plunge;
    double area_r, angle_r; // sqrt(2) sin(theta / 2) and tan(theta / 2), theta = 90 - plunge
};

TEST(Projection, LinesLandAtTheClosedFormsRadiusInTheirTrendsDirection)
{
    const ProjectionCase cases[] = {
        {0.0, 90.0, 0.0, 0.0},
        {90.0, 0.0, 1.0, 1.0},
        {30.0, 40.0, std::sqrt(2.0) * std::sin(25.0 * degree), std::tan(25.0 * degree)},
        {200.0, 10.0, std::sqrt(2.0) * std::sin(40.0 * degree), std::tan(40.0 * degree)},
        {315.0, 89.0, std::sqrt(2.0) * std::sin(0.5 * degree), std::tan(0.5 * degree)},
    };
    for (const ProjectionCase& c : cases) {
        for (const auto& [projection, r] :
             {std::pair{Projection::equal_area, c.area_r}, std::pair{Projection::equal_angle, c.angle_r}}) {
            SCOPED_TRACE(testing::Message() << c.trend << "/" << c.plunge << " " << int(projection));
            const Point p = project(projection, line(c.trend, c.plunge));
            EXPECT_NEAR(p.x, r * std::sin(c.trend * degree), 1e-12);
            EXPECT_NEAR(p.y, r * std::cos(c.trend * degree), 1e-12);
            // The upper end of the same line lands on the same point; a
            // horizontal line's other end on the opposite side of the rim.
            const Point q = project(projection, -line(c.trend, c.plunge));
            const double side = c.plunge == 0.0 ? -1.0 : 1.0;
            EXPECT_NEAR(q.x, side * p.x, 1e-12);
            EXPECT_NEAR(q.y, side * p.y, 1e-12);
            // And back to the downward line.
            const Vector v = unproject(projection, p);
            EXPECT_LT(geometry::angle_between_lines(v, line(c.trend, c.plunge)), 1e-6);
            EXPECT_LE(v.z, 0.0);
        }
    }
}

TEST(Projection, AreasOfEqualSolidAngleGetEqualAreasOnTheEqualAreaNet)
{
    // A cap of half-angle a about the vertical covers 2 pi (1 - cos a) of the
    // sphere; on the unit equal-area net a disc of radius r(a) whose area is
    // the cap's over the hemisphere's, times pi.
    for (double a : {10.0, 45.0, 80.0}) {
        const double r = std::hypot(project(Projection::equal_area, line(0.0, 90.0 - a)).x,
                                    project(Projection::equal_area, line(0.0, 90.0 - a)).y);
        EXPECT_NEAR(M_PI * r * r, M_PI * (1.0 - std::cos(a * degree)), 1e-12) << a;
    }
}

#ifdef TARSEL_WITH_IP_CORE
TEST(Projection, TheSameConventionAsTheBmpPicturesToTheirPixel)
{
    ip::NetPair nets{};
    nets[0].CenterX = 200;
    nets[0].CenterY = 190;
    nets[0].Radius = 175;
    nets[0].AreaRadius = 247.0f; // 175 sqrt(2) rounded, as LayOutNets makes it
    std::mt19937 random(7);
    std::uniform_real_distribution<double> trend(0.0, 360.0), plunge(0.0, 90.0);
    for (int i = 0; i < 200; ++i) {
        const double t = trend(random), p = plunge(random);
        const ip::AxisDegrees a{float(t), float(p)};
        for (bool area : {true, false}) {
            const ip::PixelPoint pixel = area ? ip::ProjectSchmidt(nets, 0, a) : ip::ProjectWulff(nets, 0, a);
            const Net net{area ? Projection::equal_area : Projection::equal_angle, {200.0, 190.0}, 175.0};
            const Point q = net.at(line(a.Azimuth, a.Plunge));
            // Whole pixels and the area radius's rounding: within 1.5 pixels.
            EXPECT_NEAR(q.x, pixel.x, 1.5) << t << "/" << p;
            EXPECT_NEAR(q.y, pixel.y, 1.5) << t << "/" << p;
        }
    }
}
#endif

TEST(Density, UniformLinesGiveAboutOneAndAClusterPeaksOnItsAxis)
{
    std::mt19937 random(3);
    std::normal_distribution<double> normal;
    std::vector<Vector> uniform;
    for (int i = 0; i < 20000; ++i)
        uniform.push_back(geometry::unit({normal(random), normal(random), normal(random)}));
    const DensityGrid grid = line_density(Projection::equal_area, uniform, 21, 100.0);
    double sum = 0.0;
    int nodes = 0;
    for (double v : grid.value)
        if (!std::isnan(v)) {
            sum += v;
            ++nodes;
            EXPECT_NEAR(v, 1.0, 0.35);
        }
    EXPECT_NEAR(sum / nodes, 1.0, 0.05);

    // Lines within a few degrees of 120/50: the highest node is the one
    // nearest that axis, and far from it the density vanishes.
    std::vector<Vector> cluster;
    const Vector axis = line(120.0, 50.0);
    for (int i = 0; i < 500; ++i)
        cluster.push_back(geometry::unit(axis + 0.03 * Vector{normal(random), normal(random), normal(random)}));
    const DensityGrid peaked = line_density(Projection::equal_area, cluster, 41, 100.0);
    int best = 0;
    double highest = 0.0;
    for (int k = 0; k < int(peaked.value.size()); ++k)
        if (peaked.value[std::size_t(k)] > highest) { // NaN outside the circle: never
            highest = peaked.value[std::size_t(k)];
            best = k;
        }
    const Point at{-1.0 + 2.0 * (best % 41) / 40.0, -1.0 + 2.0 * (best / 41) / 40.0};
    const Point expected = project(Projection::equal_area, axis);
    EXPECT_LT(std::hypot(at.x - expected.x, at.y - expected.y), 0.05 * std::sqrt(2.0) + 1e-9);
    EXPECT_LT(peaked.at(20, 2), 1e-3); // far south
}

TEST(Contour, ALevelOfARoundFieldIsACircleOfItsRadius)
{
    DensityGrid grid;
    grid.size = 51;
    for (int j = 0; j < 51; ++j)
        for (int i = 0; i < 51; ++i) {
            const double x = -1.0 + i / 25.0, y = -1.0 + j / 25.0;
            grid.value.push_back(x * x + y * y > 1.0 ? std::nan("") : 1.0 - (x * x + y * y));
        }
    for (double r : {0.3, 0.5, 0.8}) {
        const std::vector<Segment> segments = contour(grid, 1.0 - r * r);
        ASSERT_FALSE(segments.empty());
        double length = 0.0;
        for (const Segment& s : segments) {
            EXPECT_NEAR(std::hypot(s.a.x, s.a.y), r, 0.002) << r;
            EXPECT_NEAR(std::hypot(s.b.x, s.b.y), r, 0.002) << r;
            length += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
        }
        // Closed all round: its length is the circle's.
        EXPECT_NEAR(length, 2.0 * M_PI * r, 0.02 * r) << r; // chords fall a little short
    }
}

} // namespace
} // namespace tarsel::plots
