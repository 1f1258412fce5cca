// The poles figure (the tangent-lineation net): each pole with an arrow
// through it the way the hanging wall moved, as the net's projection
// carries that direction at the pole.
#include "answer/misfit.h"
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <cmath>

namespace tarsel::plots {

using geometry::Vector;

namespace {

// The net's direction (on the page, unit) in which point n moves as it
// moves along u on the sphere.
Point direction_at(const Net& net, Vector n, Vector u)
{
    constexpr double step = 1e-4;
    const Point a = project_unfolded(net.projection, n);
    const Point b = project_unfolded(net.projection, geometry::unit(n + step * u));
    const double dx = b.x - a.x, dy = -(b.y - a.y);
    const double l = std::hypot(dx, dy);
    return l > 0.0 ? Point{dx / l, dy / l} : Point{0.0, 0.0};
}

} // namespace

void draw_poles_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    const Net net = figure_net();
    draw_title(cr, source, answer, size_of(Figure::poles).width, "poles and slip");
    const double length = answer.data.size() > dense_data_count ? 5.0 : 9.0;
    for (std::size_t j = 0; j < answer.data.size(); ++j) {
        stop_at_block(source, j);
        const answer::DatumAnswer& d = answer.data[j];
        const answer::PlaneSlip ps = answer::plane_slip_of(d.datum);
        const Point p = net.at(ps.normal);
        const Point dir = direction_at(net, ps.normal.z <= 0.0 ? ps.normal : -ps.normal, ps.slip);
        const Colour c = misfit_colour(d.fit.misfit);
        set_dashed(cr, d.beyond_limit);
        arrow(cr, {p.x - dir.x * length / 2.0, p.y - dir.y * length / 2.0},
              {p.x + dir.x * length / 2.0, p.y + dir.y * length / 2.0}, length * 0.4, 0.7, c);
        set_dashed(cr, false);
    }
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    draw_axes(cr, net, answer);
    const double y = net.centre.y + net.radius + 22.0;
    draw_misfit_scale(cr, {45.0, y}, 140.0);
    draw_symbol_key(cr, {215.0, y}, source.misfit_limit, true);
}

} // namespace tarsel::plots
