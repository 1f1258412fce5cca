/*
 * Draws the pieces an answer's figures are built from, and holds the small rules of text, colour
 * and thinning behind them. The cairo context is the state they share: colour, line width and dash
 * stay as last set. The pieces choose their own colours and widths, but the colour scale's frame
 * and ticks count on the dash being off already. Directions reach the page through the caller's
 * Net, so axes, clouds and fault slips line up only when given the same one. Later drawing covers
 * earlier, hence the clouds go under the axes.
 */
#include "plots/figure_parts.h"

#include "answer/misfit.h"
#include "common/stop.h"
#include "plots/answer_plots.h"
#include "weight_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tarsel::plots {

void stop_at_block(const PlotSource& source, std::size_t j)
{
    // A loop that passes each index looks at j = 0, 1024, 2048 and so on: 32 times for 32767 data.
    if (j % data_block == 0)
        stop_if_asked(source.stop);
}

using geometry::Vector;

std::string axis_text(Vector v)
{
    const geometry::TrendPlunge a = geometry::axis_of(v);
    // Rounded whole degrees, a trend of 360 shown as 000.
    double trend = std::round(a.trend);
    if (trend >= 360.0)
        trend -= 360.0;
    // std::round takes halves away from zero, while printf's own rounding would take an exact half
    // to the even number: a plunge of 10.5 is written 11, not 10.
    return printed("%03.0f/%02.0f", trend, std::round(a.plunge));
}

std::string weight_text(int number)
{
    std::string name = weight_function_name(number);
    // Cuts trailing blanks. For a name of blanks alone the search gives npos, npos + 1 wraps to 0,
    // and the whole name goes.
    name.erase(name.find_last_not_of(' ') + 1);
    return "weight function " + std::to_string(number) + " (" + name + ")";
}

std::string printed(const char* pattern, double a, double b)
{
    // Longer text is cut at 255 characters. Both numbers arrive as doubles, even from an int
    // argument, so the pattern may hold only floating-point conversions; one that uses a alone
    // leaves b unread.
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void draw_title(cairo_t* cr, const PlotSource& source, const answer::Answer& answer, double width,
                const std::string& what)
{
    set_colour(cr, black);
    // A label is taken as it stands; without one, the data file's name is shown without its
    // folders.
    const std::string file =
        source.label.empty() ? std::filesystem::path(source.data_file).filename().string() : source.label;
    text(cr, {width / 2.0, 14.0}, file + ": " + what, title_size, 0.5, false, true);
    text(cr, {width / 2.0, 26.0},
         std::to_string(answer.data.size()) + " data, " + weight_text(source.weight_number) + ", misfit limit " +
             printed("%.0f\u00b0", source.misfit_limit),
         label_size, 0.5);
    const answer::StressState& s = answer.best.state;
    text(cr, {width / 2.0, 37.0},
         "refined: \u03c31 " + axis_text(s.sigma1) + "  \u03c32 " + axis_text(s.sigma2) + "  \u03c33 " +
             axis_text(s.sigma3) + "  \u03a6 " + printed("%.2f", s.phi),
         label_size, 0.5);
}

void draw_colour_scale(cairo_t* cr, Point p, double l, const ColourScale& scale)
{
    constexpr int steps = 90;
    const double h = 6.0;
    for (int i = 0; i < steps; ++i) {
        set_colour(cr, scale.colour(i, steps));
        // Each step is 0.05 wider than its share, so neighbours overlap and no pale seam shows
        // between them.
        cairo_rectangle(cr, p.x + l * i / steps, p.y, l / steps + 0.05, h);
        cairo_fill(cr);
    }
    set_colour(cr, black);
    cairo_set_line_width(cr, thin);
    cairo_rectangle(cr, p.x, p.y, l, h);
    cairo_stroke(cr);
    // The tick must be above 0 or this loop would not end. An end of 60 with a tick of 15 marks 0,
    // 15, 30, 45 and 60.
    for (int d = 0; d <= int(scale.end); d += scale.tick) {
        const double x = p.x + l * d / scale.end;
        cairo_move_to(cr, x, p.y + h);
        cairo_line_to(cr, x, p.y + h + 2.0);
        cairo_stroke(cr);
        text(cr, {x, p.y + h + 9.0}, scale.label(d), label_size - 1.0, 0.5);
    }
    text(cr, {p.x - 4.0, p.y + h}, scale.name, label_size, 1.0);
}

void draw_misfit_scale(cairo_t* cr, Point p, double l)
{
    // A step takes the colour of its middle: step 0 of 90 stands for 0.33 degrees, step 89 for
    // 59.67. The lambdas capture nothing, as they must to become plain function pointers.
    const ColourScale misfits{
        misfit_scale_end, 15, [](int i, int steps) { return misfit_colour(misfit_scale_end * (i + 0.5) / steps); },
        [](int d) {
            // The last tick reads "at least", because misfit_colour gives every misfit from there
            // on the same colour.
            return d == int(misfit_scale_end) ? "\u2265" + printed("%.0f\u00b0", d) : printed("%.0f\u00b0", d);
        },
        "misfit"};
    draw_colour_scale(cr, p, l, misfits);
}

void sigma_symbol(cairo_t* cr, int i, Point p, double r)
{
    if (i == 0)
        circle_symbol(cr, p, r, sigma_colours[0], 0.7);
    else if (i == 1)
        triangle_symbol(cr, p, r * 1.2, sigma_colours[1], 0.7);
    else
        square_symbol(cr, p, r * 1.25, sigma_colours[2], 0.7);
}

void draw_symbol_key(cairo_t* cr, Point p, double misfit_limit, bool dashed_key)
{
    for (int i = 0; i < 3; ++i) {
        const Point q{p.x + 4.0, p.y + 11.0 * i};
        sigma_symbol(cr, i, q, 3.5);
        set_colour(cr, black);
        text(cr, {q.x + 7.0, q.y}, std::string("\u03c3") + char('1' + i), label_size, 0.0, true);
    }
    if (dashed_key) {
        // The fourth row of the key: the sigma symbols stand at 0, 11 and 22.
        const double y = p.y + 33.0;
        set_colour(cr, black);
        cairo_set_line_width(cr, 0.7);
        const double dash[] = {2.0, 1.5};
        cairo_set_dash(cr, dash, 2, 0.0);
        cairo_move_to(cr, p.x, y);
        cairo_line_to(cr, p.x + 9.0, y);
        cairo_stroke(cr);
        // The dash would otherwise stay on for whatever is stroked next.
        cairo_set_dash(cr, nullptr, 0, 0.0);
        text(cr, {p.x + 12.0, y}, printed("misfit > %.0f\u00b0", misfit_limit), label_size - 0.5, 0.0, true);
    }
}

namespace {

// Every cloud_stride-th resample's axes, a faint dot each.
void draw_clouds(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    cairo_save(cr);
    // The same stride serves all three axes, so the dots of one resample are shown or left out
    // together.
    const std::size_t stride = cloud_stride(answer.resampled.size());
    for (int i = 0; i < 3; ++i) {
        const Colour c = sigma_colours[i];
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, 0.25);
        for (std::size_t r = 0; r < answer.resampled.size(); r += stride) {
            const answer::StressState& s = answer.resampled[r];
            const Vector v = i == 0 ? s.sigma1 : i == 1 ? s.sigma2 : s.sigma3;
            const Point p = net.at(v);
            // Drops any path left by the caller; cairo_arc would otherwise join its current point
            // to the dot by a line.
            cairo_new_path(cr);
            cairo_arc(cr, p.x, p.y, 1.1, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

} // namespace

void draw_axes(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    // The clouds come first so that the refined symbols and their numbers lie over them.
    draw_clouds(cr, net, answer);
    const answer::StressState& s = answer.best.state;
    const Vector axes[3] = {s.sigma1, s.sigma2, s.sigma3};
    for (int i = 0; i < 3; ++i) {
        const Point p = net.at(axes[i]);
        sigma_symbol(cr, i, p, 4.5);
        set_colour(cr, black);
        text(cr, {p.x + 6.0, p.y - 4.0}, std::string(1, char('1' + i)), label_size + 0.5, 0.0, false, true);
    }
}

void net_caption(cairo_t* cr, const Net& net)
{
    set_colour(cr, black);
    text(cr, {net.centre.x - net.radius - 8.0, net.centre.y - net.radius + 2.0}, "equal area,", label_size - 1.0);
    text(cr, {net.centre.x - net.radius - 8.0, net.centre.y - net.radius + 10.0}, "lower hemisphere", label_size - 1.0);
}

// The setting lasts until the next call, so a caller that turns the dash on must turn it off.
void set_dashed(cairo_t* cr, bool dashed)
{
    if (dashed) {
        const double dash[] = {2.0, 1.5};
        cairo_set_dash(cr, dash, 2, 0.0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

void draw_fault_slip(cairo_t* cr, const Net& net, const FaultSlipDatum& datum, Colour c, bool dashed)
{
    const answer::PlaneSlip ps = answer::plane_slip_of(datum);
    set_dashed(cr, dashed);
    set_colour(cr, c);
    cairo_set_line_width(cr, 0.6);
    great_circle_path(cr, net, ps.normal);
    cairo_stroke(cr);
    // The arrow starts at the lineation (the slip's lower end) and points
    // the horizontal way the hanging wall moved; it is drawn whole even
    // where the plane is dashed.
    set_dashed(cr, false);
    const Point at = net.at(ps.slip);
    // The slip's horizontal length. Near 0 the slip is vertical and has no heading to divide out,
    // so only the dot is drawn.
    const double h = std::hypot(ps.slip.x, ps.slip.y);
    if (h > 1e-9) {
        // The y part changes sign because cairo's y grows down the page. Horizontal parts 0.3 and
        // 0.4 give h = 0.5 and an arrow ending 6 to the right and 8 up; its length is 10 whatever
        // the plunge.
        const Point dir{ps.slip.x / h, -ps.slip.y / h};
        arrow(cr, at, {at.x + dir.x * 10.0, at.y + dir.y * 10.0}, 3.5, 0.8, c);
    }
    cairo_new_path(cr);
    cairo_arc(cr, at.x, at.y, 1.0, 0.0, 2.0 * M_PI);
    set_colour(cr, c);
    cairo_fill(cr);
}

void draw_contour(cairo_t* cr, const Net& net, const DensityGrid& grid, double level, Colour colour, double line_width)
{
    set_colour(cr, colour);
    cairo_set_line_width(cr, line_width);
    // Each segment is its own move and line, so their order does not matter, and one stroke at the
    // end draws them all.
    for (const Segment& s : contour(grid, level)) {
        const Point a = net.on_page(s.a), b = net.on_page(s.b);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    }
    cairo_stroke(cr);
}

FaultSlipData data_of(const answer::Answer& answer)
{
    FaultSlipData data;
    // The copies keep the answer's order, so index i means the same datum in both.
    data.reserve(answer.data.size());
    for (const answer::DatumAnswer& d : answer.data)
        data.push_back(d.datum);
    return data;
}

std::size_t cloud_stride(std::size_t resamples)
{
    // Rounds up, so at most cloud_points resamples are drawn: one more than cloud_points gives a
    // stride of 2. It is at least 1, even for no resamples, so the loop in draw_clouds moves on.
    return resamples <= cloud_points ? 1 : (resamples + cloud_points - 1) / cloud_points;
}

Net figure_net()
{
    // The circle spans 35 to 265 across and 65 to 295 down, clear of the title's last line at 37.
    return {Projection::equal_area, {150.0, 180.0}, 115.0};
}

Colour misfit_colour(double misfit)
{
    // Up to 0.9 of the scale: its last yellow is too faint on white paper.
    return viridis(0.9 * std::min(misfit, misfit_scale_end) / misfit_scale_end);
}

} // namespace tarsel::plots
