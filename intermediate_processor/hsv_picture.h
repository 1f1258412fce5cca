// The combined picture: the hue and saturation pictures made one, as a
// painting program would combine them, so the best states stand out in
// full colour and the worst fade to white.
//
// Each mark keeps its pixels (those of the hue picture that are neither
// black nor white, outside the legend) and takes, in HSV, the hue of its
// hue-picture colour, the saturation of its saturation-picture grey level
// over 255 and the value 1. Nets stay black on white. The legend between
// the nets becomes two-dimensional: Phi in tenths across, as in the hue
// picture, and fitness up, as in the saturation picture. A band below the
// nets, under the original picture's rows, holds the title and the labels.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "net_state.h"
#include "palette_canvas.h"

namespace tarsel::ip {

struct Hsv {
    double hue = 0.0;        // degrees in [0, 360); 0 for a grey
    double saturation = 0.0; // 0 to 1
    double value = 0.0;      // 0 to 1
};
Hsv hsv_of(PaletteColour c);
// The colour of a hue (degrees), a saturation and a value, each channel
// rounded to the nearest level.
PaletteColour colour_of(const Hsv& hsv);

// The rows the title band adds below a picture of height h.
int title_band_height(int picture_height);

// The combined picture of the hue and saturation pictures that state's
// last load drew (the same size, the same nets), titled with title.
// Throws Error when the two pictures differ in size.
RgbPicture combine_pictures(const NetState& state, const Picture& hue, const Picture& sat, const std::string& title);

// The picture as PNG bytes.
std::vector<std::uint8_t> png_of(const RgbPicture& picture);

// Tells err, the first time there is something to tell in a run, which
// characters of the pictures' text the fonts found lack (plots/drawing.h):
// one line, a warning; the pictures are whole, with boxes for them.
void tell_missing_glyphs(std::ostream& err);

// Combines, saves it to state.HsvFileName (whole or not at all) and
// returns it. Throws Error when it cannot be saved.
RgbPicture DrawHsvPicture(const NetState& state, const Picture& hue, const Picture& sat);

} // namespace tarsel::ip
