// The P and T figure: each fault's P and T axes on the net with their
// density contours, and the linked Bingham axes of the faults' moment
// tensors, where a single stress state's faults put sigma1, sigma2 and
// sigma3.
#include "kinematics/bingham.h"
#include "kinematics/pt_axes.h"
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tarsel::plots {

using geometry::Vector;

namespace {

// With k = 100, line_density skips lines whose cosine to a node is under 1 - 12 / 100 = 0.88, so
// an axis counts only within about 28 degrees. Axes all in one direction would peak at k itself,
// 100 times uniform.
constexpr double kernel_k = 100.0; // about 6 degrees, as the net's pole density

// Contours at whole multiples of the uniform density, at most five; the
// levels drawn, as text.
std::string draw_density(cairo_t* cr, const Net& net, const std::vector<Vector>& axes, Colour colour,
                         const std::atomic<bool>* stop)
{
    // Nodes lie 2 / 80 = 0.025 net radii apart. With no axes every node inside the circle is 0, so
    // highest stays 0 and no contour is drawn.
    const DensityGrid grid = line_density(net.projection, axes, 81, kernel_k, stop);
    double highest = 0.0;
    for (double v : grid.value)
        if (!std::isnan(v))
            highest = std::max(highest, v);
    // A highest of 12.3 gives ceil(2.46) = 3 and levels 6, 9 and 12; one of 4.2 gives step 1 and
    // levels 2, 3 and 4. Starting at twice the step leaves out the uniform level itself, and a
    // highest of 2 or less yields no level.
    const double step = std::max(1.0, std::ceil(highest / 5.0));
    std::string levels;
    for (double level = 2.0 * step; level < highest; level += step) {
        draw_contour(cr, net, grid, level, colour, 0.7);
        levels += (levels.empty() ? "" : ", ") + printed("%g", level);
    }
    return levels.empty() ? "none" : levels;
}

// Filled dots and open rings tell the two axis sets apart besides their colour. Each dot starts a
// new path, as cairo_arc would otherwise join it by a line to any current point left behind.
void draw_dots(cairo_t* cr, const Net& net, const std::vector<Vector>& axes, Colour colour, bool filled)
{
    set_colour(cr, colour);
    cairo_set_line_width(cr, 0.6);
    for (const Vector& v : axes) {
        const Point p = net.at(v);
        cairo_new_path(cr);
        cairo_arc(cr, p.x, p.y, 1.5, 0.0, 2.0 * M_PI);
        if (filled)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
    }
}

constexpr Colour white{1.0, 1.0, 1.0};
// The order is shared with bingham_symbol's i, linked.axes and names below; change one and the
// labels no longer match their symbols.
const char* const bingham_labels[3] = {"P", "B", "T"};

// Sigma's shapes, open, labelled P, B and T.
void bingham_symbol(cairo_t* cr, int i, Point p, double r)
{
    if (i == 0)
        circle_symbol(cr, p, r, white, 1.0);
    else if (i == 1)
        triangle_symbol(cr, p, r * 1.2, white, 1.0);
    else
        square_symbol(cr, p, r * 1.25, white, 1.0);
}

} // namespace

// Painting runs from the bottom up: contours, dots, frame, then the averaged axes, so the later
// marks stay readable over dense data.
void draw_pt_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    const Net net = figure_net();
    draw_title(cr, source, answer, size_of(Figure::pt).width, "P and T axes");
    const std::vector<kinematics::HangingWallSlip> faults = kinematics::hanging_wall_slips(data_of(answer));
    std::vector<Vector> p, t;
    p.reserve(faults.size());
    t.reserve(faults.size());
    for (const kinematics::HangingWallSlip& f : faults) {
        const kinematics::PtAxes axes = kinematics::pt_axes(f);
        p.push_back(axes.p);
        t.push_back(axes.t);
    }
    // Contours are drawn for any number of data, and the returned levels are kept for the key. A
    // stop request is looked for during these two calls, in line_density.
    const std::string p_levels = draw_density(cr, net, p, sigma_colours[0], source.stop);
    const std::string t_levels = draw_density(cr, net, t, sigma_colours[2], source.stop);
    // Beyond the limit the contours stand alone, without the single axes.
    if (answer.data.size() <= dense_data_count) {
        draw_dots(cr, net, p, sigma_colours[0], true);
        draw_dots(cr, net, t, sigma_colours[2], false);
    }
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    // Without faults there are no tensors to average, so the symbols are left out; the key is
    // still drawn, its contours given as "none".
    if (!faults.empty()) {
        const kinematics::AxisTriple linked = kinematics::averages(kinematics::fault_tensors(faults)).linked;
        for (int i = 0; i < 3; ++i) {
            const Point q = net.at(linked.axes[i]);
            bingham_symbol(cr, i, q, 4.5);
            set_colour(cr, black);
            text(cr, {q.x + 6.0, q.y - 4.0}, bingham_labels[i], label_size + 0.5, 0.0, false, true);
        }
    }
    // The key: the dots and their contours, then the averages.
    const double y = net.centre.y + net.radius + 22.0;
    const double x = 20.0;
    set_colour(cr, sigma_colours[0]);
    // The key repeats the dots' radius, line width and fill by hand, so a change in draw_dots must
    // be made here too.
    cairo_new_path(cr);
    cairo_arc(cr, x + 2.0, y, 1.5, 0.0, 2.0 * M_PI);
    cairo_fill(cr);
    set_colour(cr, black);
    text(cr, {x + 7.0, y}, "P axes, contours at " + p_levels + " \u00d7 uniform", label_size - 1.0, 0.0, true);
    set_colour(cr, sigma_colours[2]);
    cairo_set_line_width(cr, 0.6);
    cairo_new_path(cr);
    cairo_arc(cr, x + 2.0, y + 10.0, 1.5, 0.0, 2.0 * M_PI);
    cairo_stroke(cr);
    set_colour(cr, black);
    text(cr, {x + 7.0, y + 10.0}, "T axes, contours at " + t_levels + " \u00d7 uniform", label_size - 1.0, 0.0, true);
    text(cr, {x, y + 22.0}, "linked Bingham axes of the moment tensors:", label_size - 1.0, 0.0, true);
    const char* const names[3] = {"shortening", "intermediate", "extension"};
    for (int i = 0; i < 3; ++i) {
        // Three columns 90 points apart, with symbols at x = 24, 114 and 204.
        const Point q{x + 4.0 + 90.0 * i, y + 33.0};
        bingham_symbol(cr, i, q, 3.5);
        set_colour(cr, black);
        text(cr, {q.x + 7.0, q.y}, std::string(bingham_labels[i]) + " " + names[i], label_size - 1.0, 0.0, true);
    }
}

} // namespace tarsel::plots
