#include "plots/net.h"

#include "common/stop.h"
#include "common/threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tarsel::plots {

using geometry::Vector;

Point project_unfolded(Projection projection, Vector v)
{
    // theta from the downward vertical; its half angle from the components,
    // accurate near the centre and near the rim alike.
    const double horizontal = std::hypot(v.x, v.y);
    const double theta = std::atan2(horizontal, -v.z);
    const double r =
        projection == Projection::equal_area ? std::sqrt(2.0) * std::sin(theta / 2.0) : std::tan(theta / 2.0);
    if (!(horizontal > 0.0))
        return {0.0, 0.0};
    return {r * v.x / horizontal, r * v.y / horizontal};
}

Point project(Projection projection, Vector v)
{
    if (!(geometry::length(v) > 0.0))
        return {0.0, 0.0};
    return project_unfolded(projection, v.z > 0.0 ? -v : v);
}

Vector unproject(Projection projection, Point p)
{
    const double r = std::min(1.0, std::hypot(p.x, p.y));
    const double theta =
        projection == Projection::equal_area ? 2.0 * std::asin(r / std::sqrt(2.0)) : 2.0 * std::atan(r);
    const double horizontal = std::sin(theta);
    const double h = std::hypot(p.x, p.y);
    if (!(h > 0.0))
        return {0.0, 0.0, -1.0};
    return {horizontal * p.x / h, horizontal * p.y / h, -std::cos(theta)};
}

Point Net::at(Vector v) const
{
    return on_page(project(projection, v));
}

void draw_net_frame(cairo_t* cr, const Net& net, double line_width, double font_size)
{
    set_colour(cr, black);
    cairo_set_line_width(cr, line_width);
    cairo_new_path(cr);
    cairo_arc(cr, net.centre.x, net.centre.y, net.radius, 0.0, 2.0 * M_PI);
    cairo_stroke(cr);
    const double c = net.radius * 0.03;
    cairo_set_line_width(cr, line_width * 0.6);
    cairo_move_to(cr, net.centre.x - c, net.centre.y);
    cairo_line_to(cr, net.centre.x + c, net.centre.y);
    cairo_move_to(cr, net.centre.x, net.centre.y - c);
    cairo_line_to(cr, net.centre.x, net.centre.y + c);
    cairo_stroke(cr);
    // North: a tick above the circle and its letter.
    cairo_set_line_width(cr, line_width);
    cairo_move_to(cr, net.centre.x, net.centre.y - net.radius);
    cairo_line_to(cr, net.centre.x, net.centre.y - net.radius - font_size * 0.5);
    cairo_stroke(cr);
    text(cr, {net.centre.x, net.centre.y - net.radius - font_size * 0.7}, "N", font_size, 0.5);
}

void great_circle_path(cairo_t* cr, const Net& net, Vector normal)
{
    const Vector n = geometry::unit(normal);
    // The strike (horizontal, in the plane) and the dip vector (in the plane,
    // downward); a horizontal plane's circle is the net's own.
    Vector strike = geometry::cross(n, {0.0, 0.0, 1.0});
    if (geometry::length(strike) < 1e-12)
        strike = {1.0, 0.0, 0.0};
    strike = geometry::unit(strike);
    Vector dip = geometry::unit(geometry::cross(strike, n));
    if (dip.z > 0.0)
        dip = -dip;
    // 4-degree steps: on a net of 115 points the chords stray less than a
    // tenth of a point from the arc.
    constexpr int steps = 45;
    cairo_new_path(cr);
    for (int i = 0; i <= steps; ++i) {
        const double a = M_PI * i / steps;
        const Point p = net.at(std::cos(a) * strike + std::sin(a) * dip);
        if (i == 0)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
}

DensityGrid line_density(Projection projection, const std::vector<Vector>& lines, int size, double k,
                         const std::atomic<bool>* stop)
{
    DensityGrid grid;
    grid.size = size;
    grid.value.assign(std::size_t(size) * std::size_t(size), std::nan(""));
    std::vector<Vector> units;
    units.reserve(lines.size());
    for (const Vector& v : lines)
        units.push_back(geometry::unit(v));
    // Lines further than this from a node add less than e^-12 of a datum.
    const double least_cosine = 1.0 - 12.0 / k;
    const double scale = lines.empty() ? 0.0 : k / double(lines.size());
    // A row a ticket, on every core: each node's sum is made in the same
    // order whatever thread makes it, so the figure's bytes stay the same.
    std::atomic<int> next{0};
    run_on_threads(thread_count(0, std::size_t(std::max(size, 0))), [&](int) {
        // stop looked at a row a time: a row of 32767 lines takes a few
        // milliseconds.
        for (int j; !stop_asked(stop) && (j = next.fetch_add(1)) < size;)
            for (int i = 0; i < size; ++i) {
                const Point p{-1.0 + 2.0 * i / (size - 1), -1.0 + 2.0 * j / (size - 1)};
                if (std::hypot(p.x, p.y) > 1.0)
                    continue;
                const Vector g = unproject(projection, p);
                double sum = 0.0;
                for (const Vector& u : units) {
                    const double c = std::fabs(geometry::dot(u, g));
                    if (c >= least_cosine)
                        sum += std::exp(k * (c - 1.0));
                }
                grid.value[std::size_t(j) * std::size_t(size) + std::size_t(i)] = sum * scale;
            }
    });
    stop_if_asked(stop);
    return grid;
}

std::vector<Segment> contour(const DensityGrid& grid, double level)
{
    std::vector<Segment> segments;
    const int n = grid.size;
    const auto node = [n](int i, int j) { return Point{-1.0 + 2.0 * i / (n - 1), -1.0 + 2.0 * j / (n - 1)}; };
    // Where the level crosses the edge between two nodes.
    const auto cross = [&](int i0, int j0, int i1, int j1) {
        const double a = grid.at(i0, j0), b = grid.at(i1, j1);
        const double f = (level - a) / (b - a);
        const Point p = node(i0, j0), q = node(i1, j1);
        return Point{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)};
    };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const double v[4] = {grid.at(i, j), grid.at(i + 1, j), grid.at(i + 1, j + 1), grid.at(i, j + 1)};
            if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]) || std::isnan(v[3]))
                continue;
            // The corners counter-clockwise from (i, j); an edge's end points.
            static constexpr int edge_ends[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
            std::vector<Point> crossings;
            for (int e = 0; e < 4; ++e) {
                const bool above0 = v[e] >= level, above1 = v[(e + 1) % 4] >= level;
                if (above0 != above1) {
                    const int* ends = edge_ends[e];
                    crossings.push_back(cross(i + ends[0], j + ends[1], i + ends[2], j + ends[3]));
                }
            }
            // Two crossings: one segment; four (a saddle): two, paired by the
            // cell's mean.
            if (crossings.size() == 2) {
                segments.push_back({crossings[0], crossings[1]});
            } else if (crossings.size() == 4) {
                const bool centre_above = (v[0] + v[1] + v[2] + v[3]) / 4.0 >= level;
                const bool first_above = v[0] >= level;
                if (centre_above == first_above) {
                    segments.push_back({crossings[0], crossings[1]});
                    segments.push_back({crossings[2], crossings[3]});
                } else {
                    segments.push_back({crossings[3], crossings[0]});
                    segments.push_back({crossings[1], crossings[2]});
                }
            }
        }
    return segments;
}

} // namespace tarsel::plots
