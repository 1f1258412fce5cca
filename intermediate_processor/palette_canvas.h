// Pictures with a colour table (1, 4 or 8 bits per pixel) and the drawing
// operations the nets and marks need, with the rules of a palette device:
// a colour is an entry of the picture's own colour table, and black and white
// are the entries nearest to them.
//
// Coordinates are pixels, x to the right and y downwards, (0, 0) the top-left
// pixel. Anything drawn off the picture is clipped.
#pragma once

#include <cstdint>
#include <vector>

namespace tarsel::ip {

struct PaletteColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 8;                  // 1, 4 or 8: how the picture is saved
    std::vector<PaletteColour> colour_table; // 1 to 2^bits_per_pixel entries
    std::vector<std::uint8_t> pixels;        // width * height entry numbers, top row first
    std::int32_t x_pels_per_meter = 0;       // resolution, kept from the template
    std::int32_t y_pels_per_meter = 0;

    std::uint8_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A picture in true colour: each pixel 0xRRGGBB, top row first.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A picture of the given size, colour table and depth, every pixel entry 0.
Picture make_picture(int width, int height, int bits_per_pixel, std::vector<PaletteColour> colour_table);

// The entry of the colour table nearest to colour c (least squared distance in
// red, green and blue; the lowest entry on a tie). This is how black and white
// are painted on a picture with a colour table.
int nearest_colour_index(const Picture& picture, PaletteColour c);

// The drawing state over one picture: pen, brush and current position.
// Colours are entry numbers of the picture's colour table; a number outside the
// table paints with entry 0, so a saved picture never holds an entry the table
// does not have.
struct Canvas {
    Picture& target;
    int pen_colour = 0;
    int pen_width = 1;
    int brush_colour = 0;
    int pen_x = 0, pen_y = 0;

    explicit Canvas(Picture& picture) : target(picture) {}
};

// Fills [left, right) x [top, bottom) with the brush: left and top edges
// included, right and bottom edges excluded. Nothing when the rectangle is empty.
void fill_rect(Canvas& canvas, int left, int top, int right, int bottom);
void move_to(Canvas& canvas, int x, int y);
// A line from the current position to (x, y) with the pen, the end point
// excluded; (x, y) becomes the current position. A pen of width w paints a
// w x w square around each pixel of the line, so a width-3 pen gives a line
// 3 pixels thick whose joins are closed. Cost grows with the line's length.
void line_to(Canvas& canvas, int x, int y);
// Border flood fill: every pixel 4-connected to (x, y) without crossing a pixel
// whose colour equals the colour of table entry border_index becomes the brush
// colour. Nothing happens when (x, y) is off the picture or is itself border.
void flood_fill_border(Canvas& canvas, int x, int y, int border_index);

} // namespace tarsel::ip
