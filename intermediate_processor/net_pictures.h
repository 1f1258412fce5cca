// The hue and saturation pictures: two nets side by side on a template bitmap
// (sigma1 axes on the left, sigma3 axes on the right), a small square mark per
// axis of every entry, and a legend between the nets. In the hue picture a
// mark takes colour entry PhiTenths (the stress ratio in tenths); in the
// saturation picture it takes the fitness scaled to entries 0 to 255. Both
// pictures make the same random draws in the same order, so each mark lies on
// the same pixels in both.
//
// m is MarkUnit, the picture height / 10: nets of radius 4.6 m centred on row
// 5 m at a quarter and three quarters of the width; legend on rows 8 m to 10 m.
#pragma once

#include <cstdint>

#include "directional_operations.h"
#include "net_state.h"
#include "palette_canvas.h"

namespace tarsel::ip {

// Height / 10, keeping the lowest 8 bits.
std::uint8_t mark_unit_of(int picture_height);
// Nets from state.MarkUnit and the width of state.image.
void LayOutNets(NetState& state);
// Half the side of a mark in pixels: m * 0.04 rounded (2 for m = 38, 0 below 13).
int mark_half_size(std::uint8_t mark_unit);

// Axis a moved by a random perturbation of up to 0.075 on each component of
// its unit vector (three draws: x, y, z), folded into the lower hemisphere;
// the plunge of the result is 0 or more.
AxisDegrees JitterAxis(RandomGenerator& random, const AxisDegrees& a, OpenCommandView& view);

// The marks of entries 1 to EntryCount, in file order, on state.image; the
// projection follows view.wulff_checked(). An axis loaded with a plunge below 5
// gets a second mark at the opposite end of its (freshly jittered) line.
void PlotHueMarks(NetState& state, Canvas& canvas, OpenCommandView& view);
void PlotSatMarks(NetState& state, Canvas& canvas, OpenCommandView& view);

// The two net circles in black with a 3-pixel pen; then everything outside
// them that is connected to pixel (1, 1) turns white.
void DrawNets(const NetState& state, Canvas& canvas);
// Eleven boxes in colours 0 to 10, s = m / 5 pixels wide, between the nets.
void DrawHueLegend(const NetState& state, Canvas& canvas);
// 256 horizontal lines over the same width, colour 0 at row 10 m up to colour
// 255 at row 8 m.
void DrawSatLegend(const NetState& state, Canvas& canvas);
// The row of the saturation legend's line of colour i.
int sat_legend_row(std::uint8_t mark_unit, int i);

// Draw and save one picture: load the template (RBW.bmp or GRY.bmp from
// state.ProgramFolder), lay out, plot, draw nets and legend, save to
// HueFileName or SatFileName. Throws Error "File RBW.bmp not found." (or GRY),
// shown as a message, when the template cannot be opened; throws Error, shown
// as an error, when the template is not a usable bitmap or the picture cannot
// be saved.
void DrawHuePicture(NetState& state, OpenCommandView& view);
void DrawSatPicture(NetState& state, OpenCommandView& view);

} // namespace tarsel::ip
