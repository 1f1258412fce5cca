// The net figure: each fault's great circle and slip coloured by its
// misfit (beyond dense_data_count data, the poles' density contours), the
// refined axes over their clouds, SHmax on the rim.
#include "answer/misfit.h"
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarsel::plots {

using geometry::Vector;

namespace {

// Inward arrows at both ends of SHmax, just outside the circle.
void draw_shmax(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    if (!answer.shmax)
        return;
    for (double a : {*answer.shmax, *answer.shmax + 180.0}) {
        const double t = a * M_PI / 180.0;
        const Point u{std::sin(t), std::cos(t)};
        arrow(cr, net.on_page({u.x * 1.2, u.y * 1.2}), net.on_page({u.x * 1.025, u.y * 1.025}), 6.0, 1.6, black);
    }
    // Named once, above the tail of the arrow on the left, inside the page.
    const double t =
        (std::sin(*answer.shmax * M_PI / 180.0) <= 0.0 ? *answer.shmax : *answer.shmax + 180.0) * M_PI / 180.0;
    const Point tail = net.on_page({std::sin(t) * 1.2, std::cos(t) * 1.2});
    set_colour(cr, black);
    text(cr, {std::max(tail.x, 14.0), tail.y - 5.0}, "SHmax", label_size - 1.0, 0.5);
}

// The data's indices, the worst fit first.
std::vector<std::size_t> worst_first(const answer::Answer& answer)
{
    std::vector<std::size_t> order(answer.data.size());
    for (std::size_t j = 0; j < order.size(); ++j)
        order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return answer.data[a].fit.misfit > answer.data[b].fit.misfit;
    });
    return order;
}

// The worst first, so the best fits lie on top.
void draw_planes(cairo_t* cr, const Net& net, const answer::Answer& answer, const PlotSource& source)
{
    const std::vector<std::size_t> order = worst_first(answer);
    for (std::size_t n = 0; n < order.size(); ++n) {
        stop_at_block(source, n);
        const answer::DatumAnswer& d = answer.data[order[n]];
        draw_fault_slip(cr, net, d.datum, misfit_colour(d.fit.misfit), d.beyond_limit);
    }
}

// The poles' density on the net's grid, in multiples of the uniform one.
DensityGrid pole_density(const Net& net, const answer::Answer& answer, const std::atomic<bool>* stop)
{
    std::vector<Vector> poles;
    poles.reserve(answer.data.size());
    for (const answer::DatumAnswer& d : answer.data)
        poles.push_back(answer::plane_slip_of(d.datum).normal);
    constexpr double k = 100.0; // a kernel of about 6 degrees
    return line_density(net.projection, poles, 81, k, stop);
}

void draw_pole_density(cairo_t* cr, const Net& net, const answer::Answer& answer, const std::atomic<bool>* stop)
{
    const DensityGrid grid = pole_density(net, answer, stop);
    double highest = 0.0;
    for (double v : grid.value)
        if (!std::isnan(v))
            highest = std::max(highest, v);
    // Levels at multiples of the uniform density: halves for data spread
    // nearly evenly, whole steps giving at most eight levels otherwise.
    const double step = highest <= 4.0 ? 0.5 : std::ceil(highest / 8.0);
    std::string levels;
    for (double level = step; level < highest; level += step) {
        const double t = highest > step ? (level - step) / (highest - step) : 0.0;
        set_colour(cr, viridis(0.85 * (1.0 - t)));
        cairo_set_line_width(cr, 0.8);
        for (const Segment& s : contour(grid, level)) {
            const Point a = net.on_page(s.a), b = net.on_page(s.b);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
        }
        cairo_stroke(cr);
        levels += (levels.empty() ? "" : ", ") + printed("%g", level);
    }
    set_colour(cr, black);
    const double y = net.centre.y + net.radius + 22.0;
    text(cr, {20.0, y}, "poles: contours at " + (levels.empty() ? std::string("none") : levels) + " \u00d7 uniform",
         label_size - 1.0);
    text(cr, {20.0, y + 10.0}, printed("(exponential kernel, k = 100; highest %.1f)", highest), label_size - 1.0);
}

} // namespace

void draw_net_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    const Net net = figure_net();
    const bool dense = answer.data.size() > dense_data_count;
    draw_title(cr, source, answer, size_of(Figure::net).width, dense ? "pole density" : "faults and slip");
    if (dense)
        draw_pole_density(cr, net, answer, source.stop);
    else
        draw_planes(cr, net, answer, source);
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    draw_shmax(cr, net, answer);
    draw_axes(cr, net, answer);
    const double y = net.centre.y + net.radius + 22.0;
    if (!dense)
        draw_misfit_scale(cr, {45.0, y}, 140.0);
    draw_symbol_key(cr, {215.0, y}, source.misfit_limit, !dense);
}

} // namespace tarsel::plots
