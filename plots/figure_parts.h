// What the figures of an answer (answer_plots.h) share: the title, the
// misfit scale, the sigma symbols and their key, the refined axes over the
// resamples' clouds; and the drawing of each figure, one file each
// (net_figure.cpp, poles_figure.cpp, mohr_figure.cpp, misfit_figure.cpp,
// pt_figure.cpp, dihedra_figure.cpp).
// Inside the figures module only.
#pragma once

#include "answer/answer.h"
#include "plots/drawing.h"
#include "plots/figure_files.h"
#include "plots/net.h"

#include <string>

namespace tarsel::plots {

inline constexpr double title_size = 9.0;
inline constexpr double label_size = 7.5;
inline constexpr double thin = 0.5;
inline constexpr double misfit_scale_end = 60.0; // degrees: the scale's last colour and beyond

// Throws Stopped when source's stop is set, at every data_block-th datum j
// (0 too): a datum's drawing takes microseconds.
inline constexpr std::size_t data_block = 1024;
void stop_at_block(const PlotSource& source, std::size_t j);

// pattern (printf's) filled with a and b.
std::string printed(const char* pattern, double a, double b = 0.0);

// An axis as the figures write it, whole degrees (074/11).
std::string axis_text(geometry::Vector v);
// "weight function 2 (linear)".
std::string weight_text(int number);

// Three lines, centred across width: the file and what the figure shows,
// the data and weight, the refined state.
void draw_title(cairo_t* cr, const PlotSource& source, const answer::Answer& answer, double width,
                const std::string& what);
// A colour bar of the values 0 to end, left end at p, length l: ninety
// steps, step i of steps coloured colour(i, steps), a tick and its label
// every tick from 0, the name at its left.
struct ColourScale {
    double end;
    int tick;
    Colour (*colour)(int i, int steps);
    std::string (*label)(int value);
    const char* name;
};
void draw_colour_scale(cairo_t* cr, Point p, double l, const ColourScale& scale);
// The misfit colour bar with its ticks, left end at p, length l.
void draw_misfit_scale(cairo_t* cr, Point p, double l);
// Sigma i + 1's symbol (circle, triangle, square) of radius r at p.
void sigma_symbol(cairo_t* cr, int i, Point p, double r);
// The symbols' key and (dashed_key) what a dashed datum means, from p
// rightwards.
void draw_symbol_key(cairo_t* cr, Point p, double misfit_limit, bool dashed_key);
// The refined axes over their resamples' cloud, labelled 1, 2, 3.
void draw_axes(cairo_t* cr, const Net& net, const answer::Answer& answer);
// The net's projection and hemisphere, at its upper left.
void net_caption(cairo_t* cr, const Net& net);
void set_dashed(cairo_t* cr, bool dashed);
// A datum's great circle (dashed: beyond the misfit limit or in no state)
// and its slip as an arrow from the lineation, the way the hanging wall
// moved, in colour c.
void draw_fault_slip(cairo_t* cr, const Net& net, const FaultSlipDatum& datum, Colour c, bool dashed);
// A level's contour of a grid over the unit net, stroked.
void draw_contour(cairo_t* cr, const Net& net, const DensityGrid& grid, double level, Colour colour, double line_width);
// The answer's data, as the kinematics read them.
FaultSlipData data_of(const answer::Answer& answer);

// Each figure on a drawing of its size (size_of).
void draw_net_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer);
void draw_poles_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer);
void draw_mohr_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer);
void draw_misfit_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer);
void draw_pt_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer);
void draw_dihedra_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer);

} // namespace tarsel::plots
