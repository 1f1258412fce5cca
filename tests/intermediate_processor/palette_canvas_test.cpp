#include "palette_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel::ip {
namespace {

// A picture whose pixels are all entry `fill`; the table has black at 0, white
// at 1 and greys above.
Picture blank(int width, int height, std::uint8_t fill = 2)
{
    std::vector<PaletteColour> table{{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {60, 60, 60}, {0, 0, 0}};
    Picture p = make_picture(width, height, 8, table);
    std::fill(p.pixels.begin(), p.pixels.end(), fill);
    return p;
}

// The picture as rows of characters: '.' for entry 2, else the entry's digit.
std::string rows_of(const Picture& p)
{
    std::string s;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            s += p.at(x, y) == 2 ? '.' : char('0' + p.at(x, y));
        s += '\n';
    }
    return s;
}

TEST(FillRect, IncludesLeftAndTopExcludesRightAndBottom)
{
    Picture p = blank(6, 5);
    Canvas c(p);
    c.brush_colour = 3;
    fill_rect(c, 1, 1, 4, 3);
    EXPECT_EQ(rows_of(p), "......\n"
                          ".333..\n"
                          ".333..\n"
                          "......\n"
                          "......\n");
}

TEST(FillRect, ClipsToThePictureAndIgnoresEmptyRectangles)
{
    Picture p = blank(4, 3);
    Canvas c(p);
    c.brush_colour = 3;
    fill_rect(c, -5, 2, 1, 100);      // off the left and bottom edges
    fill_rect(c, 2, 0, 2, 3);         // no width
    fill_rect(c, 3, 1, 1, 2);         // right before left
    fill_rect(c, 100, 100, 200, 200); // wholly off the picture
    EXPECT_EQ(rows_of(p), "....\n"
                          "....\n"
                          "3...\n");
}

TEST(FillRect, ColourOutsideTheTablePaintsEntryZero)
{
    Picture p = blank(2, 1);
    Canvas c(p);
    c.brush_colour = 200; // the table has 5 entries
    fill_rect(c, 0, 0, 1, 1);
    EXPECT_EQ(p.at(0, 0), 0);
}

TEST(LineTo, WidePenIsThreePixelsThickAndLeavesTheEndPoint)
{
    Picture p = blank(11, 9);
    Canvas c(p);
    c.pen_colour = 3;
    c.pen_width = 3;
    move_to(c, 2, 4);
    line_to(c, 8, 4);
    EXPECT_EQ(c.pen_x, 8);
    EXPECT_EQ(c.pen_y, 4);
    // Squares of 3 x 3 around columns 2 to 7; column 9 would only come from the
    // end point (8, 4).
    EXPECT_EQ(rows_of(p), "...........\n"
                          "...........\n"
                          "...........\n"
                          ".33333333..\n"
                          ".33333333..\n"
                          ".33333333..\n"
                          "...........\n"
                          "...........\n"
                          "...........\n");
}

TEST(LineTo, ThinDiagonalAndZeroLengthLines)
{
    Picture p = blank(5, 5);
    Canvas c(p);
    c.pen_colour = 0;
    move_to(c, 0, 0);
    line_to(c, 3, 3);
    line_to(c, 3, 3); // nothing
    EXPECT_EQ(rows_of(p), "0....\n"
                          ".0...\n"
                          "..0..\n"
                          ".....\n"
                          ".....\n");
}

TEST(NearestColourIndex, BlackAndWhiteTakeTheClosestEntry)
{
    Picture p = make_picture(1, 1, 8, {{10, 10, 10}, {250, 240, 250}, {0, 0, 200}});
    EXPECT_EQ(nearest_colour_index(p, {0, 0, 0}), 0);
    EXPECT_EQ(nearest_colour_index(p, {255, 255, 255}), 1);
    Picture tie = make_picture(1, 1, 8, {{9, 0, 0}, {0, 9, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(nearest_colour_index(tie, {0, 0, 0}), 2); // the first exact match
    Picture even = make_picture(1, 1, 8, {{9, 0, 0}, {0, 9, 0}});
    EXPECT_EQ(nearest_colour_index(even, {0, 0, 0}), 0); // a tie goes to the lower entry
}

TEST(FloodFillBorder, FillsUpToTheBorderColourOnly)
{
    Picture p = blank(8, 7);
    Canvas c(p);
    c.pen_colour = 0;
    move_to(c, 1, 1);
    line_to(c, 6, 1);
    line_to(c, 6, 5);
    line_to(c, 1, 5);
    line_to(c, 1, 1);
    p.at(3, 3) = 3; // inside the ring: left as it is
    c.brush_colour = 1;
    flood_fill_border(c, 0, 0, 0);
    EXPECT_EQ(rows_of(p), "11111111\n"
                          "10000001\n"
                          "10....01\n"
                          "10.3..01\n"
                          "10....01\n"
                          "10000001\n"
                          "11111111\n");
}

TEST(FloodFillBorder, FourConnectedAndComparesColoursNotEntries)
{
    // A diagonal of border pixels, one of them entry 4, which is black too.
    Picture p = blank(5, 5);
    for (int i = 0; i < 5; ++i)
        p.at(i, 4 - i) = 0;
    p.at(2, 2) = 4;
    Canvas c(p);
    c.brush_colour = 1;
    flood_fill_border(c, 0, 0, 0);
    EXPECT_EQ(rows_of(p), "11110\n"
                          "1110.\n"
                          "114..\n"
                          "10...\n"
                          "0....\n");
}

TEST(FloodFillBorder, StartOnTheBorderOrOffThePictureDoesNothing)
{
    Picture p = blank(3, 3);
    p.at(1, 1) = 0;
    const Picture before = p;
    Canvas c(p);
    c.brush_colour = 1;
    flood_fill_border(c, 1, 1, 0);
    flood_fill_border(c, -1, 0, 0);
    flood_fill_border(c, 3, 3, 0);
    EXPECT_EQ(p.pixels, before.pixels);
}

} // namespace
} // namespace tarsel::ip
