/*
 * Merges the hue picture and the saturation picture of a pair of nets into one true-colour image
 * and writes it as a PNG. Each pixel is worked out from the two palette pictures and stored as a
 * 0x00RRGGBB word, the layout cairo uses for its RGB24 surfaces, so rows can be copied to and from
 * cairo unchanged. Text and the legend frame are drawn after the pixels, since they go on top of
 * them, and a white band added below the original rows holds the captions. The PNG is complete in
 * memory before the file is written.
 */
#include "hsv_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/rounding.h"
#include "open_command.h"
#include "plots/drawing.h"

namespace tarsel::ip {

// Hue comes out in degrees from 0 up to 360, saturation and value from 0 to 1. Orange (255, 128,
// 0) has chroma 1 and h = 0.502, so a hue of about 30.1. A grey has chroma 0 and keeps the hue an
// Hsv starts with.
Hsv hsv_of(PaletteColour c)
{
    const double r = c.red / 255.0, g = c.green / 255.0, b = c.blue / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    const double chroma = high - low;
    Hsv hsv;
    hsv.value = high;
    // Black has no highest channel to divide by, so its saturation is set to 0.
    hsv.saturation = high > 0.0 ? chroma / high : 0.0;
    if (chroma > 0.0) {
        double h = 0.0;
        // high is a copy of one of the three channels, so comparing for equality is exact. On a
        // tie either branch gives the same hue: yellow is 60 by both the red and the green
        // formula.
        if (high == r)
            h = std::fmod((g - b) / chroma, 6.0);
        else if (high == g)
            h = (b - r) / chroma + 2.0;
        else
            h = (r - g) / chroma + 4.0;
        hsv.hue = h * 60.0;
        // Reds leaning to blue come out negative: (255, 0, 128) gives about -30.1, which becomes
        // 329.9.
        if (hsv.hue < 0.0)
            hsv.hue += 360.0;
    }
    return hsv;
}

// Splits the colour circle into six sectors of 60 degrees: c is the strongest channel, x the
// middle one, and the third stays 0 until m is added. Hue 30 at full saturation and value gives h
// = 0.5 and x = 0.5, so sector 0 yields (255, 128, 0).
PaletteColour colour_of(const Hsv& hsv)
{
    const double c = hsv.value * hsv.saturation;
    // fmod keeps the sign of its argument, so 360 is added and the remainder taken again: -30
    // becomes 330, or 5.5 in sectors.
    const double h = std::fmod(std::fmod(hsv.hue, 360.0) + 360.0, 360.0) / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0.0, g = 0.0, b = 0.0;
    switch (std::min(int(h), 5)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    // m lifts the three channels equally so that the strongest reaches value. Hue 0 with
    // saturation 0.5 and value 1 has c = m = 0.5 and gives (255, 128, 128).
    const double m = hsv.value - c;
    const auto level = [m](double v) { return std::uint8_t(std::clamp(std::lround((v + m) * 255.0), 0L, 255L)); };
    return {level(r), level(g), level(b)};
}

int title_band_height(int picture_height)
{
    return int(std::lround(picture_height * 0.16));
}

namespace {

// Red in the high byte, as cairo's RGB24 words have it: (255, 128, 0) packs to 0xff8000.
std::uint32_t packed(PaletteColour c)
{
    return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// The legend's place, as the hue and saturation pictures draw theirs:
// columns of s pixels for Phi 0 to 1 in tenths, rows 8 m to 10 m.
struct LegendBox {
    int left, right, top, bottom, column; // [left, right) x [top, bottom]
};
// Eleven columns with the middle one centred between the nets. A MarkUnit of 20 gives s = 4 and a
// box from xc - 22 to xc + 22, 44 = 11 * 4 pixels wide. For an odd s the halves are rounded down,
// and s % 2 gives back the lost pixel: s = 5 spans 27 + 28 = 55.
LegendBox legend_box(const NetState& state)
{
    const int m = state.MarkUnit;
    const int s = static_cast<std::uint8_t>(round_half_even(m * 0.2));
    const int xc = (state.Nets[0].CenterX + state.Nets[1].CenterX) / 2;
    return {xc - 5 * s - s / 2, xc + 5 * s + s / 2 + (s % 2), 8 * m, 10 * m, s};
}

bool in_box(const LegendBox& b, int x, int y)
{
    return x >= b.left && x < b.right && y >= b.top && y <= b.bottom;
}

// The grey level of a saturation-picture colour.
double grey_level(PaletteColour c)
{
    return (c.red + c.green + c.blue) / 3.0;
}

} // namespace

namespace {

// One pixel of the combined picture: in the legend, the hue of its column's
// colour and the saturation of its height; the nets' black and white as
// they are; a mark with the hue of its colour and the saturation of its
// grey level in the saturation picture.
std::uint32_t combined_pixel(const Picture& hue, const Picture& sat, const LegendBox& box, int black, int white, int x,
                             int y)
{
    const int entry = hue.at(x, y);
    const PaletteColour c = hue.colour_table[std::size_t(entry)];
    if (in_box(box, x, y)) {
        // Phi across, fitness up: the hue of the column's colour and
        // the saturation of the row's height in the legend.
        const int column = std::clamp((x - box.left) / std::max(box.column, 1), 0, 10);
        // The bottom row gives 0, which is white, and the top row 1, the full colour. With top 160
        // and bottom 200, y = 170 gives 30 / 40 = 0.75.
        const double up = double(box.bottom - y) / std::max(box.bottom - box.top, 1);
        // The column number is used directly as an index into the hue picture's colour table, so
        // entries 0 to 10 must run in the order of Phi. The min keeps a shorter table from being
        // overrun.
        const Hsv h{hsv_of(hue.colour_table[std::size_t(std::min<int>(column, int(hue.colour_table.size()) - 1))]).hue,
                    std::clamp(up, 0.0, 1.0), 1.0};
        return packed(colour_of(h));
    }
    // Table indices are compared, not colours, so black and white must be looked up in this same
    // hue table, as combine_pictures does.
    if (entry == black || entry == white)
        return packed(c);
    // The value stays at 1, so a low grey level fades the mark towards white and not towards
    // black. A red mark over grey 128 gets saturation 0.502 and becomes (255, 127, 127).
    const double s = grey_level(sat.colour_table[std::size_t(sat.at(x, y))]) / 255.0;
    return packed(colour_of({hsv_of(c).hue, s, 1.0}));
}

// The legend's frame, its Phi scale, and the band below the original rows
// (so the picture above it stays as combined): the nets' names, the title
// and how to read the colours.
void draw_band(cairo_t* cr, const NetState& state, const LegendBox& box, int picture_height, int width,
               const std::string& title)
{
    const double m = state.MarkUnit;
    // The text grows with the nets but does not shrink below size 8.
    const double size = std::max(8.0, m * 0.32);
    plots::set_colour(cr, plots::black);
    cairo_set_line_width(cr, 1.0);
    // The half pixels put the one-pixel line on pixel centres, so it stays sharp. The frame runs
    // just outside the box, leaving the legend's own pixels uncovered; the height adds 2 where the
    // width adds 1 because the bottom row belongs to the box.
    cairo_rectangle(cr, box.left - 0.5, box.top - 0.5, box.right - box.left + 1.0, box.bottom - box.top + 2.0);
    cairo_stroke(cr);
    const double below = picture_height + size * 0.95;
    plots::text(cr, {double(box.left), below}, "0", size * 0.85, 0.5);
    plots::text(cr, {double(box.right), below}, "1", size * 0.85, 0.5);
    plots::text(cr, {(box.left + box.right) / 2.0, below}, "\u03a6", size * 0.9, 0.5);
    const double band_top = picture_height;
    plots::text(cr, {double(state.Nets[0].CenterX), band_top + size * 1.1}, "\u03c31 axes", size, 0.5);
    plots::text(cr, {double(state.Nets[1].CenterX), band_top + size * 1.1}, "\u03c33 axes", size, 0.5);
    plots::text(cr, {width / 2.0, band_top + size * 2.6}, title, size * 1.1, 0.5, false, true);
    plots::text(cr, {width / 2.0, band_top + size * 3.9},
                "hue: stress ratio \u03a6; saturation: fitness, full colour the best, white the worst (legend: \u03a6 "
                "across, fitness up)",
                size * 0.85, 0.5);
}

// The text, drawn by cairo over the pixels: they go into a cairo image and
// come back from it.
void draw_text_over(RgbPicture& out, const NetState& state, const LegendBox& box, int picture_height,
                    const std::string& title)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, out.width, out.height);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // A surface that could not be made has no data. Cairo objects are not freed by C++ scope, so
    // it is destroyed by hand before the throw.
    if (!data) {
        cairo_surface_destroy(surface);
        throw std::bad_alloc();
    }
    cairo_surface_flush(surface);
    // Rows are copied one at a time because cairo's stride may be longer than width * 4 bytes.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(data + std::size_t(y) * std::size_t(stride), &out.pixels[std::size_t(y) * std::size_t(out.width)],
                    std::size_t(out.width) * 4);
    // Cairo has to be told that its pixels were changed from outside before it draws on them.
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    draw_band(cr, state, box, picture_height, out.width, title);
    cairo_destroy(cr);
    // Finishes any pending drawing, so that the bytes read back include the text.
    cairo_surface_flush(surface);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
            // The top byte of an RGB24 word is unused and may hold anything, so it is cleared to
            // keep the 0x00RRGGBB form.
            out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = v & 0xffffffu;
        }
    cairo_surface_destroy(surface);
}

} // namespace

RgbPicture combine_pictures(const NetState& state, const Picture& hue, const Picture& sat, const std::string& title)
{
    // combined_pixel reads both pictures at the same x and y, so a difference in size would index
    // outside the smaller one.
    if (hue.width != sat.width || hue.height != sat.height || hue.width <= 0 || hue.height <= 0)
        throw Error("The hue and saturation pictures differ in size; they cannot be combined.", ErrorKind::bad_picture);
    const int band = title_band_height(hue.height);
    RgbPicture out{hue.width, hue.height + band, {}};
    // Starts all white; the loop below overwrites the original rows, and the band beneath them
    // keeps this background for the text.
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height), 0xffffffu);
    const int black = nearest_colour_index(hue, {0, 0, 0});
    const int white = nearest_colour_index(hue, {255, 255, 255});
    const LegendBox box = legend_box(state);
    for (int y = 0; y < hue.height; ++y)
        for (int x = 0; x < hue.width; ++x)
            out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] =
                combined_pixel(hue, sat, box, black, white, x, y);
    draw_text_over(out, state, box, hue.height, title);
    return out;
}

namespace {

// Cairo hands over the PNG in pieces, in order; closure is the vector that collects them.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::vector<std::uint8_t> png_of(const RgbPicture& picture)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> bytes;
    // Taken before the data test, so a surface that could not be made skips the drawing and still
    // reports its own reason below.
    cairo_status_t status = cairo_surface_status(surface);
    if (data) {
        cairo_surface_flush(surface);
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(data + std::size_t(y) * std::size_t(stride),
                        &picture.pixels[std::size_t(y) * std::size_t(picture.width)], std::size_t(picture.width) * 4);
        cairo_surface_mark_dirty(surface);
        status = cairo_surface_write_to_png_stream(surface, append_bytes, &bytes);
    }
    // Released before the status is judged, so the throw below does not leak the surface.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw Error(std::string("The combined picture could not be made: ") + cairo_status_to_string(status) + ".",
                    ErrorKind::bad_picture);
    return bytes;
}

void tell_missing_glyphs(std::ostream& err)
{
    const std::string warning = plots::missing_glyphs_warning("the pictures");
    if (!warning.empty())
        err << "TarselIP: " << warning << '\n';
}

// A failure in combining, encoding or writing throws, so the picture is returned only once its
// file has been written.
RgbPicture DrawHsvPicture(const NetState& state, const Picture& hue, const Picture& sat)
{
    RgbPicture picture = combine_pictures(state, hue, sat, file_name_part(state.CdmFileName));
    const std::vector<std::uint8_t> bytes = png_of(picture);
    write_file_atomically(state.HsvFileName, bytes.data(), bytes.size());
    return picture;
}

} // namespace tarsel::ip
