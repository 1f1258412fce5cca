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

struct PaletteColour {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

struct Picture {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 8;                   // 1, 4 or 8: how the picture is saved
    std::vector<PaletteColour> ColourTable; // 1 to 2^BitsPerPixel entries
    std::vector<std::uint8_t> Pixels;       // Width * Height entry numbers, top row first
    std::int32_t XPelsPerMeter = 0;         // resolution, kept from the template
    std::int32_t YPelsPerMeter = 0;

    std::uint8_t& At(int x, int y) { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
    std::uint8_t At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
};

// A picture of the given size, colour table and depth, every pixel entry 0.
Picture MakePicture(int width, int height, int bitsPerPixel, std::vector<PaletteColour> colourTable);

// The entry of the colour table nearest to colour c (least squared distance in
// red, green and blue; the lowest entry on a tie). This is how black and white
// are painted on a picture with a colour table.
int NearestColourIndex(const Picture& picture, PaletteColour c);

// The drawing state over one picture: pen, brush and current position.
// Colours are entry numbers of the picture's colour table; a number outside the
// table paints with entry 0, so a saved picture never holds an entry the table
// does not have.
struct Canvas {
    Picture& Target;
    int PenColour = 0;
    int PenWidth = 1;
    int BrushColour = 0;
    int PenX = 0, PenY = 0;

    explicit Canvas(Picture& picture) : Target(picture) {}
};

// Fills [left, right) x [top, bottom) with the brush: left and top edges
// included, right and bottom edges excluded. Nothing when the rectangle is empty.
void FillRect(Canvas& canvas, int left, int top, int right, int bottom);
void MoveTo(Canvas& canvas, int x, int y);
// A line from the current position to (x, y) with the pen, the end point
// excluded; (x, y) becomes the current position. A pen of width w paints a
// w x w square around each pixel of the line, so a width-3 pen gives a line
// 3 pixels thick whose joins are closed. Cost grows with the line's length.
void LineTo(Canvas& canvas, int x, int y);
// Border flood fill: every pixel 4-connected to (x, y) without crossing a pixel
// whose colour equals the colour of table entry borderIndex becomes the brush
// colour. Nothing happens when (x, y) is off the picture or is itself border.
void FloodFillBorder(Canvas& canvas, int x, int y, int borderIndex);
