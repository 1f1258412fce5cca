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
#include "net_projection.h"
#include "net_state.h"
#include "palette_canvas.h"

namespace tarsel::ip {

// The tallest and widest picture cairo draws on, for the combined picture.
constexpr int max_image_side = 32767;
// The tallest template whose combined picture, the template's rows and the
// title band below them, is no taller than max_image_side (28247 rows).
int max_template_height();

// Height / 10, keeping the lowest 8 bits.
std::uint8_t mark_unit_of(int picture_height);
// Nets from state.MarkUnit and the width of state.image.
void LayOutNets(NetState& state);
// Half the side of a mark in pixels: m * 0.04 rounded (2 for m = 38, 0 below 13).
int mark_half_size(std::uint8_t mark_unit);

// Axis a moved by a random perturbation of up to 0.075 on each component of
// its unit vector (three draws: x, y, z), folded into the lower hemisphere;
// the plunge of the result is 0 or more. zero_length tells whether the moved
// vector had no direction (VectorToPolar's case; the result is then straight
// up), which its caller reports.
AxisDegrees JitterAxis(RandomGenerator& random, const AxisDegrees& a, bool& zero_length);
// The unit vector of a plus d, folded into the lower hemisphere, as an axis:
// the step of JitterAxis after its draws.
AxisDegrees moved_axis(const AxisDegrees& a, const Vector3& d, bool& zero_length);

// The marks of entries 1 to EntryCount, in file order, on state.image, in the
// given projection. An axis loaded with a plunge below 5 gets a second mark at
// the opposite end of its (freshly jittered) line. Returns how many jittered
// axes had no direction.
int PlotHueMarks(NetState& state, Canvas& canvas, Projection projection, OpenCommandView& view);
int PlotSatMarks(NetState& state, Canvas& canvas, Projection projection, OpenCommandView& view);
// "Zero divide" through the view, once for each of count such axes; a picture
// tells them after its marks, before its nets are drawn and it is saved.
void tell_zero_divides(int count, OpenCommandView& view);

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
void DrawHuePicture(NetState& state, Projection projection, OpenCommandView& view);
void DrawSatPicture(NetState& state, Projection projection, OpenCommandView& view);

} // namespace tarsel::ip
