// The figures of an answer (answer/answer.h) a geologist reads at a glance:
//
// - net: a lower-hemisphere equal-area net with each fault's great circle
//   and its slip as an arrow at the lineation (the hanging wall's movement,
//   drawn in the horizontal direction it moved), coloured by the datum's
//   misfit under the refined state; the refined sigma1, sigma2 and sigma3
//   as a circle, a triangle and a square labelled 1, 2, 3 with the
//   bootstrap resamples' axes as a faint cloud about each; inward arrows
//   on the rim at SHmax; the data beyond the misfit limit dashed. Beyond
//   dense_data_count data, density contours of the poles instead of the
//   great circles.
// - poles: each pole with an arrow through it in the direction the hanging
//   wall moved, as the net's projection carries that direction at the pole
//   (the tangent-lineation net).
// - mohr: the Mohr diagram of the refined tensor (s1 = 1, s3 = 0,
//   s2 = Phi), the three circles and each datum at its normal and shear
//   stress.
// - misfit: the data per 10-degree class of misfit, the limit marked.
// - pt: each fault's P and T axes (kinematics/) on the equal-area net with
//   their density contours, and the linked Bingham axes; beyond
//   dense_data_count data, the contours alone.
// - dihedra: the right dihedra's percentage of faults compressing along
//   each line, contoured every 10 percent, the lines compressed by all and
//   by none outlined, with the refined axes over it.
//
// Misfits are coloured by viridis over 0 to 60 degrees (misfit_colour).
// Each figure is titled with the data file's name, the number of data, the
// weight function and the refined state.
#pragma once

#include "answer/answer.h"
#include "plots/drawing.h"
#include "plots/figure_files.h"
#include "plots/net.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel::plots {

// Above this many data the net shows the poles' density, not each plane.
inline constexpr std::size_t dense_data_count = 2000;

// The resamples' clouds of axes draw at most this many of them: every
// cloud_stride-th, from the first. A dot is 1.1 points across at a quarter
// of its colour, so where sixteen overlap the colour is within 1 % of full:
// a thousand or two dots already show a cloud's core as dark as it gets
// and its outline as far as it reaches, and more only swell the files (a
// million resamples made SVGs of 743 MB). The resamples are independent
// draws, so every k-th of them is as fair a sample as any, and it is
// fixed: the same answer gives the same bytes. The default 1000 resamples
// are all drawn.
inline constexpr std::size_t cloud_points = 2000;
std::size_t cloud_stride(std::size_t resamples);

// The bytes of a figure's file. Throws Error when cairo fails.
std::vector<std::uint8_t> draw_figure(Figure figure, Format format, const PlotSource& source,
                                      const answer::Answer& answer);

// The net of several states (states_figure.cpp): every datum's great
// circle and slip in its state's colour (the data no state explains grey
// and dashed), each state's refined axes as the sigma symbols in its
// colour, and a key of the states. Throws Error when cairo fails.
std::vector<std::uint8_t> draw_states_figure(Format format, const PlotSource& source, const StatesFigure& states);
// The states' colours, state 1 first.
inline constexpr Colour state_colours[5] = {
    {0.84, 0.15, 0.16}, {0.12, 0.47, 0.71}, {0.17, 0.63, 0.17}, {0.58, 0.40, 0.74}, {1.0, 0.50, 0.05}};

// Where things are drawn, for the figures' readers and tests (points).
struct FigureSize {
    double width, height;
};
FigureSize size_of(Figure figure);
// The net of the net and poles figures.
Net figure_net();
// The Mohr diagram's point of a normal and a shear stress (in s1 - s3).
Point mohr_point(double normal, double shear);
// The misfit figure's point of a misfit (degrees) and a count of data, its
// count axis reaching top; the axis's step of ticks (1, 2 or 5 times a
// power of ten, at most six) and top for the largest class's count.
Point histogram_point(double misfit, double count, double top);
double histogram_step(int most);
double histogram_top(int most);
// The sigma symbols' fills.
inline constexpr Colour sigma_colours[3] = {{0.84, 0.10, 0.11}, {1.0, 0.60, 0.0}, {0.12, 0.35, 0.85}};
// The colour of a misfit in degrees.
Colour misfit_colour(double misfit);

} // namespace tarsel::plots
