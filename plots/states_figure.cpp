// The net of several stress states: every datum in its state's colour, the
// data no state explains grey and dashed, each state's refined axes in its
// colour, and a key of the states under the net.
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace tarsel::plots {

namespace {

constexpr Colour unexplained_grey{0.62, 0.62, 0.62};
constexpr double key_line = 11.0;

double figure_height(std::size_t states)
{
    return 330.0 + key_line * double(states + 2);
}

// Sigma i + 1's symbol (circle, triangle, square) in a state's colour.
void state_symbol(cairo_t* cr, int i, Point p, double r, Colour c)
{
    if (i == 0)
        circle_symbol(cr, p, r, c, 0.8);
    else if (i == 1)
        triangle_symbol(cr, p, r, c, 0.8);
    else
        square_symbol(cr, p, r, c, 0.8);
}

void draw_state_axes(cairo_t* cr, const Net& net, const answer::Answer& state, Colour c, std::size_t number)
{
    const answer::StressState& s = state.best.state;
    const geometry::Vector axes[3] = {s.sigma1, s.sigma2, s.sigma3};
    for (int i = 0; i < 3; ++i) {
        const Point p = net.at(axes[i]);
        state_symbol(cr, i, p, 4.5, c);
        set_colour(cr, black);
        text(cr, {p.x + 6.0, p.y - 4.0}, std::to_string(number) + ":" + std::string(1, char('1' + i)), label_size - 0.5,
             0.0, false, true);
    }
}

// A line a state under the net: its colour, data, axes and Phi; then what
// the symbols mean and the data no state explains.
void draw_key(cairo_t* cr, const Net& net, const StatesFigure& states)
{
    double y = net.centre.y + net.radius + 20.0;
    for (std::size_t k = 0; k < states.state_count; ++k, y += key_line) {
        const answer::Answer& a = states.states[k];
        const answer::StressState& s = a.best.state;
        set_colour(cr, state_colours[k % 5]);
        cairo_rectangle(cr, 14.0, y - 6.0, 12.0, 6.0);
        cairo_fill(cr);
        set_colour(cr, black);
        text(cr, {32.0, y},
             "state " + std::to_string(k + 1) + ", " + std::to_string(a.data.size()) + " data: \u03c31 " +
                 axis_text(s.sigma1) + "  \u03c32 " + axis_text(s.sigma2) + "  \u03c33 " + axis_text(s.sigma3) +
                 "  \u03a6 " + printed("%.2f", s.phi),
             label_size - 0.5);
    }
    set_colour(cr, unexplained_grey);
    set_dashed(cr, true);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, 14.0, y - 3.0);
    cairo_line_to(cr, 26.0, y - 3.0);
    cairo_stroke(cr);
    set_dashed(cr, false);
    set_colour(cr, black);
    text(cr, {32.0, y}, std::to_string(states.not_explained_count) + " data no state explains", label_size - 0.5);
    y += key_line;
    text(cr, {14.0, y}, "k:1, k:2, k:3 (circle, triangle, square): state k's refined \u03c31, \u03c32, \u03c33",
         label_size - 1.0);
}

void draw_states(cairo_t* cr, const PlotSource& source, const StatesFigure& states)
{
    const Net net = figure_net();
    std::size_t count = states.not_explained_count;
    for (std::size_t k = 0; k < states.state_count; ++k)
        count += states.states[k].data.size();
    set_colour(cr, black);
    const double width = 300.0;
    text(cr, {width / 2.0, 14.0},
         (source.label.empty() ? std::filesystem::path(source.data_file).filename().string() : source.label) + ": " +
             std::to_string(states.state_count) + (states.state_count == 1 ? " stress state" : " stress states"),
         title_size, 0.5, false, true);
    text(cr, {width / 2.0, 26.0},
         std::to_string(count) + " data, " + weight_text(source.weight_number) + ", misfit limit " +
             printed("%.0f\u00b0", source.misfit_limit),
         label_size, 0.5);
    // The data no state explains first, beneath; then the states, the
    // last on top, so that the largest state's data are not hidden under
    // the grey.
    for (std::size_t j = 0; j < states.not_explained_count; ++j) {
        stop_at_block(source, j);
        draw_fault_slip(cr, net, states.not_explained[j], unexplained_grey, true);
    }
    for (std::size_t k = states.state_count; k-- > 0;)
        for (std::size_t j = 0; j < states.states[k].data.size(); ++j) {
            stop_at_block(source, j);
            draw_fault_slip(cr, net, states.states[k].data[j].datum, state_colours[k % 5], false);
        }
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    for (std::size_t k = 0; k < states.state_count; ++k)
        draw_state_axes(cr, net, states.states[k], state_colours[k % 5], k + 1);
    draw_key(cr, net, states);
}

} // namespace

std::vector<std::uint8_t> draw_states_figure(Format format, const PlotSource& source, const StatesFigure& states)
{
    Drawing drawing(format, 300.0, figure_height(states.state_count));
    draw_states(drawing.cr(), source, states);
    return drawing.finish();
}

} // namespace tarsel::plots
