// Lower-hemisphere nets in double precision: the equal-area and the
// equal-angle projection, with the orientation of TarselIP's BMP pictures
// (north up, east to the right, a vertical line at the centre, a
// horizontal one on the circle), and what is drawn on them.
//
// Notation (common/geometry.h): x east, y north, z up. A line projects
// from its lower end: its angle theta from the downward vertical and its
// trend t give the point r (sin t, cos t) on the unit net, with
// r = sqrt(2) sin(theta / 2) (equal area) or r = tan(theta / 2) (equal
// angle); both are 1 on the horizontal.
#pragma once

#include "common/geometry.h"
#include "plots/drawing.h"

#include <atomic>
#include <vector>

namespace tarsel::plots {

enum class Projection { equal_area, equal_angle };

// The point of the line of v (either end; the zero vector at the centre)
// on the unit net: x east, y north.
Point project(Projection projection, geometry::Vector v);
// The same for the end v itself, continued past the circle for the upper
// hemisphere (an unfolded projection): a direction at a point of the rim
// is then not reflected.
Point project_unfolded(Projection projection, geometry::Vector v);
// The downward unit vector whose line projects at p (|p| at most 1; p
// beyond the circle is brought onto it).
geometry::Vector unproject(Projection projection, Point p);

// A net placed on a drawing: its centre and radius in points.
struct Net {
    Projection projection = Projection::equal_area;
    Point centre;
    double radius = 100.0;

    // Where the line of v lies on the drawing (y downwards).
    Point at(geometry::Vector v) const;
    // The drawing's point of a point of the unit net.
    Point on_page(Point unit) const { return {centre.x + radius * unit.x, centre.y - radius * unit.y}; }
};

// The circle, a small cross at the centre and N at the top.
void draw_net_frame(cairo_t* cr, const Net& net, double line_width, double font_size);
// The path of the lower half of the great circle of the plane whose pole
// is the line of normal, from one end on the circle to the other (not
// stroked).
void great_circle_path(cairo_t* cr, const Net& net, geometry::Vector normal);

// A density of lines on the lower hemisphere: values on a square grid over
// the unit net, in multiples of a uniform density, NaN outside the circle.
struct DensityGrid {
    int size = 0;              // nodes per side, across [-1, 1]
    std::vector<double> value; // row j (y = -1 + 2 j / (size - 1)) after row, x likewise
    double at(int i, int j) const { return value[std::size_t(j) * std::size_t(size) + std::size_t(i)]; }
};
// A smoothed count of the lines: at each node g the sum over the lines of
// exp(k (|cos(angle to g)| - 1)) (an exponential kernel of about 1/sqrt(k)
// radians), times k / n, which is about 1 for lines uniform over the
// hemisphere (and exact as k grows).
DensityGrid line_density(Projection projection, const std::vector<geometry::Vector>& lines, int size, double k,
                         const std::atomic<bool>* stop = nullptr);

// A level's contour by marching squares: segments between points of the
// unit net.
struct Segment {
    Point a, b;
};
std::vector<Segment> contour(const DensityGrid& grid, double level);

} // namespace tarsel::plots
