// The misfit figure: the data per 10-degree class of misfit under the
// refined state, the limit marked.
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarsel::plots {

namespace {

constexpr int classes = 18; // of 10 degrees, 0 to 180

// The classes' counts and where the histogram lies on the page.
struct Histogram {
    int counts[classes] = {};
    double top = 0.0, step = 0.0;                 // the count axis's end and its ticks' step
    double left = 0.0, right = 0.0, bottom = 0.0; // the axes' ends
    double height = 0.0;                          // of the count axis

    // Each asks histogram_point for one coordinate and drops the other, so the 0 passed along has
    // no effect. top must be set first, since the point's height is divided by it.
    double x_of(double misfit) const { return histogram_point(misfit, 0.0, top).x; }
    double y_of(double count) const { return histogram_point(0.0, count, top).y; }
};

Histogram histogram_of(const answer::Answer& answer)
{
    Histogram h;
    // A misfit on an edge counts in the class above: 10 goes to class 1. The clamp keeps 180,
    // which would give 18, in the last class, 17.
    for (const answer::DatumAnswer& d : answer.data)
        ++h.counts[std::clamp(int(d.fit.misfit / 10.0), 0, classes - 1)];
    const int most = *std::max_element(std::begin(h.counts), std::end(h.counts));
    // Must come before the axes' ends, which are worked out from it.
    h.top = histogram_top(most);
    h.step = histogram_step(most);
    h.left = histogram_point(0.0, 0.0, h.top).x, h.right = histogram_point(180.0, 0.0, h.top).x;
    h.bottom = histogram_point(0.0, 0.0, h.top).y, h.height = h.bottom - histogram_point(0.0, h.top, h.top).y;
    return h;
}

// A bar per class that holds data, in the colour of its middle.
void draw_classes(cairo_t* cr, const Histogram& h)
{
    for (int i = 0; i < classes; ++i) {
        // An empty class would otherwise leave its outline as a line along the axis.
        if (h.counts[i] == 0)
            continue;
        cairo_rectangle(cr, h.x_of(i * 10.0), h.y_of(h.counts[i]), h.x_of(10.0) - h.x_of(0.0),
                        h.bottom - h.y_of(h.counts[i]));
        // Class 3, 30 to 40 degrees, takes the colour of 35. From class 6 on the middle is past
        // the scale's end, so those bars share one colour.
        set_colour(cr, misfit_colour(i * 10.0 + 5.0));
        // Keeps the rectangle's path for the outline stroked below.
        cairo_fill_preserve(cr);
        set_colour(cr, black);
        cairo_set_line_width(cr, thin);
        cairo_stroke(cr);
    }
}

// Both axes with their ticks and names.
void draw_histogram_axes(cairo_t* cr, const Histogram& h)
{
    set_colour(cr, black);
    cairo_set_line_width(cr, 0.7);
    cairo_move_to(cr, h.left, h.y_of(h.top));
    cairo_line_to(cr, h.left, h.bottom);
    cairo_line_to(cr, h.right, h.bottom);
    cairo_stroke(cr);
    cairo_set_line_width(cr, thin);
    for (int d = 0; d <= 180; d += 30) {
        cairo_move_to(cr, h.x_of(d), h.bottom);
        cairo_line_to(cr, h.x_of(d), h.bottom + 2.5);
        cairo_stroke(cr);
        text(cr, {h.x_of(d), h.bottom + 10.0}, printed("%.0f\u00b0", d), label_size - 1.0, 0.5);
    }
    // top is a whole number of steps, so the last tick falls on the axis's end; the small slack
    // keeps rounding from losing it.
    for (double c = 0.0; c <= h.top + 1e-9; c += h.step) {
        cairo_move_to(cr, h.left, h.y_of(c));
        cairo_line_to(cr, h.left - 2.5, h.y_of(c));
        cairo_stroke(cr);
        text(cr, {h.left - 4.0, h.y_of(c)}, printed("%.0f", c), label_size - 1.0, 1.0, true);
    }
    text(cr, {(h.left + h.right) / 2.0, h.bottom + 21.0}, "misfit angle, 10\u00b0 classes", label_size, 0.5);
    // Saved so that the move and the quarter turn, which make the name read upwards, touch nothing
    // drawn later.
    cairo_save(cr);
    cairo_translate(cr, h.left - 24.0, h.bottom - h.height / 2.0);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, {0.0, 0.0}, "data", label_size, 0.5);
    cairo_restore(cr);
}

// The limit: a dashed line across the classes, and how many data lie
// beyond it.
void draw_misfit_limit(cairo_t* cr, const Histogram& h, const PlotSource& source, const answer::Answer& answer)
{
    // Clamped so that the line stays on the axis; the label still gives the limit as it was set.
    const double xl = h.x_of(std::clamp(source.misfit_limit, 0.0, 180.0));
    cairo_set_source_rgb(cr, 0.84, 0.10, 0.11);
    cairo_set_line_width(cr, 1.2);
    set_dashed(cr, true);
    cairo_move_to(cr, xl, h.bottom);
    cairo_line_to(cr, xl, h.y_of(h.top) - 4.0);
    cairo_stroke(cr);
    set_dashed(cr, false);
    // Counts the answer's own marks rather than comparing misfits here, so the source's limit must
    // be the one the answer was made with for the label to hold.
    std::size_t beyond = 0;
    for (const answer::DatumAnswer& d : answer.data)
        beyond += d.beyond_limit;
    text(cr, {xl + 3.0, h.y_of(h.top) - 2.0},
         printed("limit %.0f\u00b0: ", source.misfit_limit) + std::to_string(beyond) + " beyond", label_size - 0.5);
}

} // namespace

double histogram_step(int most)
{
    // Grows until at most six steps reach the highest count. For 47 it tries 1, 2 and 5, then
    // stops at 10, as 47 / 10 is 4.7.
    double step = 1.0;
    for (int i = 0; most / step > 6.0; ++i)
        step *= i % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50, ...
    return step;
}

double histogram_top(int most)
{
    const double step = histogram_step(most);
    // The count rounded up to a whole step: 47 with step 10 gives 50. With no data it is 1, not 0,
    // so histogram_point can divide by it.
    return std::max(step, std::ceil(most / step) * step);
}

Point histogram_point(double misfit, double count, double top)
{
    // The plot runs from x = 45 to 285 and from y = 180 up to 60: a misfit of 90 lies at x = 165,
    // a count equal to top at y = 60.
    return {45.0 + 240.0 * misfit / 180.0, 180.0 - 120.0 * count / top};
}

void draw_misfit_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    draw_title(cr, source, answer, size_of(Figure::misfit).width, "misfit under the refined state");
    const Histogram h = histogram_of(answer);
    // Bars first, so that the axes and the limit's line are drawn over them.
    draw_classes(cr, h);
    draw_histogram_axes(cr, h);
    draw_misfit_limit(cr, h, source, answer);
}

} // namespace tarsel::plots
