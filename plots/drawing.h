// Drawings on cairo that come out as PNG (for the screen), SVG or PDF (for
// papers) from the same drawing code, and the few marks every figure needs.
//
// Coordinates are points (1/72 inch), x to the right and y downwards from
// the top-left corner; a PNG has png_pixels_per_point pixels per point.
// Every output is deterministic: the same drawing gives the same bytes (a
// PDF carries a fixed creation date), and it reaches its file whole or not
// at all (common/atomic_file.h).
#pragma once

#include "plots/format.h"

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::plots {

// 3 pixels per point: a figure of a journal's column width (about 250
// points) is 750 pixels wide, sharp on a screen.
inline constexpr double png_pixels_per_point = 3.0;

// The text of every figure: DejaVu Sans, which the install provides.
inline constexpr const char* font_family = "DejaVu Sans";

struct Colour {
    double red = 0.0, green = 0.0, blue = 0.0; // 0 to 1
};
inline constexpr Colour black{0.0, 0.0, 0.0};
inline constexpr Colour white{1.0, 1.0, 1.0};

struct Point {
    double x = 0.0, y = 0.0;
};

// One drawing, width x height points, on a white ground.
class Drawing {
public:
    Drawing(Format format, double width, double height);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    cairo_t* cr() { return cr_; }
    Format format() const { return format_; }
    // Ends the drawing and gives the bytes of its file. Throws Error when
    // cairo fails (out of memory).
    std::vector<std::uint8_t> finish();

private:
    Format format_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<std::uint8_t> bytes_;
};

// The drawing's bytes into path, whole or not at all. Throws Error ("File
// PATH could not be written: REASON.").
void save(Drawing& drawing, const std::string& path);

void set_colour(cairo_t* cr, Colour c);
// Text with its reference point at p: anchor_x 0 left end, 0.5 middle, 1
// right end; the baseline at p.y, or (middle true) the middle of the
// letters' height there. The words are bytes as drawable_text reads them,
// so a file's name in any encoding is drawn. Characters the font has no
// glyph for (drawn as boxes) are noted for missing_glyphs_warning.
void text(cairo_t* cr, Point p, const std::string& words, double size, double anchor_x = 0.0, bool middle = false,
          bool bold = false);

// Bytes as UTF-8 text that shows each of them: well-formed UTF-8 as it is;
// any other byte from 0xA0 up as its Latin-1 character (the usual encoding
// of a file name that is not UTF-8); control bytes, and 0x80 to 0x9F
// outside UTF-8, as a visible \xNN. cairo refuses text that is not UTF-8,
// and the whole drawing with it.
std::string drawable_text(const std::string& bytes);

// The line that tells which characters drawn so far the fonts found have no
// glyph for, and that the drawings ("the figures") show boxes for them,
// without the program's name; empty when every character had its glyph, and
// after it was given once (once a run).
std::string missing_glyphs_warning(const std::string& drawings);
// A line from a to b ending in a filled head of length head at b.
void arrow(cairo_t* cr, Point a, Point b, double head, double line_width, Colour c);
// Filled symbols of radius r (to their corners) outlined in black.
void circle_symbol(cairo_t* cr, Point p, double r, Colour fill, double outline);
void triangle_symbol(cairo_t* cr, Point p, double r, Colour fill, double outline);
void square_symbol(cairo_t* cr, Point p, double r, Colour fill, double outline);

// The viridis colour scale at t in [0, 1] (clamped): dark blue-purple to
// yellow, lightness rising steadily, so it reads in grey and for readers
// with any common colour-vision deficiency. Interpolated linearly in a
// table of nine of its colours.
Colour viridis(double t);

} // namespace tarsel::plots
