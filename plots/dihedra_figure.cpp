// The right dihedra figure: for each line of the net, the percentage of
// the faults whose compressional dihedra hold it, contoured every 10
// percent; the lines that all the faults compress and those none does
// outlined in sigma1's and sigma3's colours, where sigma1 and sigma3 of a state that explains them all must
// lie; the refined axes over it.
#include "kinematics/pt_axes.h"
#include "kinematics/right_dihedra.h"
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <cmath>
#include <string>
#include <vector>

namespace tarsel::plots {

using geometry::Vector;

namespace {

constexpr int grid_size = 101;
constexpr double scale_end = 100.0;

// The percentages at the nodes of a square grid over the unit net; a node
// beyond the circle takes the rim's line it projects onto, so that the
// contours reach the rim (the drawing is clipped to the circle).
DensityGrid percent_grid(const Net& net, const std::vector<kinematics::HangingWallSlip>& faults)
{
    std::vector<Vector> nodes;
    nodes.reserve(std::size_t(grid_size) * grid_size);
    for (int j = 0; j < grid_size; ++j)
        for (int i = 0; i < grid_size; ++i)
            nodes.push_back(
                unproject(net.projection, {-1.0 + 2.0 * i / (grid_size - 1.0), -1.0 + 2.0 * j / (grid_size - 1.0)}));
    DensityGrid grid;
    grid.size = grid_size;
    grid.value = kinematics::compressional_percents(faults, nodes);
    return grid;
}

void draw_percent_scale(cairo_t* cr, Point p, double l)
{
    const ColourScale percents{scale_end, 25, [](int i, int steps) { return viridis(0.9 * (i + 0.5) / steps); },
                               [](int d) { return printed("%.0f%%", d); }, "compressing"};
    draw_colour_scale(cr, p, l, percents);
}

// A short line of the outline's colour at p and its label after it.
void draw_line_key(cairo_t* cr, Point p, Colour colour, const char* label)
{
    set_colour(cr, colour);
    cairo_move_to(cr, p.x, p.y);
    cairo_line_to(cr, p.x + 12.0, p.y);
    cairo_stroke(cr);
    set_colour(cr, black);
    text(cr, {p.x + 16.0, p.y}, label, label_size - 1.0, 0.0, true);
}

} // namespace

void draw_dihedra_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    const Net net = figure_net();
    draw_title(cr, source, answer, size_of(Figure::dihedra).width, "right dihedra");
    const std::vector<kinematics::HangingWallSlip> faults = kinematics::hanging_wall_slips(data_of(answer));
    if (!faults.empty()) {
        const DensityGrid grid = percent_grid(net, faults);
        const double n = double(faults.size());
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_arc(cr, net.centre.x, net.centre.y, net.radius, 0.0, 2.0 * M_PI);
        cairo_clip(cr);
        for (int level = 10; level < 100; level += 10)
            draw_contour(cr, net, grid, level, viridis(0.9 * level / scale_end), 0.7);
        // Halfway between a count of all and all but one, and between none
        // and one.
        draw_contour(cr, net, grid, 100.0 - 50.0 / n, sigma_colours[0], 1.5);
        draw_contour(cr, net, grid, 50.0 / n, sigma_colours[2], 1.5);
        cairo_restore(cr);
    }
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    draw_axes(cr, net, answer);
    const double y = net.centre.y + net.radius + 22.0;
    draw_percent_scale(cr, {65.0, y}, 120.0);
    draw_symbol_key(cr, {215.0, y}, source.misfit_limit, false);
    // The outlines' key: sigma1's colour where all compress, sigma3's
    // where none does.
    cairo_set_line_width(cr, 1.5);
    draw_line_key(cr, {20.0, y + 24.0}, sigma_colours[0], "compressed by all");
    draw_line_key(cr, {110.0, y + 24.0}, sigma_colours[2], "by none");
    if (!faults.empty()) {
        const answer::StressState& s = answer.best.state;
        text(cr, {20.0, y + 35.0},
             printed("refined \u03c31 compressed by %.0f%%, \u03c33 by %.0f%% of the faults",
                     kinematics::compressional_percent(faults, s.sigma1),
                     kinematics::compressional_percent(faults, s.sigma3)),
             label_size - 1.0, 0.0, true);
    }
}

} // namespace tarsel::plots
