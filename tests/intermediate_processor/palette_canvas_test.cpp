#include "palette_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A picture whose pixels are all entry `fill`; the table has black at 0, white
// at 1 and greys above.
Picture Blank(int width, int height, std::uint8_t fill = 2)
{
    std::vector<PaletteColour> table{{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {60, 60, 60}, {0, 0, 0}};
    Picture p = MakePicture(width, height, 8, table);
    std::fill(p.Pixels.begin(), p.Pixels.end(), fill);
    return p;
}

// The picture as rows of characters: '.' for entry 2, else the entry's digit.
std::string Rows(const Picture& p)
{
    std::string s;
    for (int y = 0; y < p.Height; ++y) {
        for (int x = 0; x < p.Width; ++x)
            s += p.At(x, y) == 2 ? '.' : char('0' + p.At(x, y));
        s += '\n';
    }
    return s;
}

TEST(FillRect, IncludesLeftAndTopExcludesRightAndBottom)
{
    Picture p = Blank(6, 5);
    Canvas c(p);
    c.BrushColour = 3;
    FillRect(c, 1, 1, 4, 3);
    EXPECT_EQ(Rows(p), "......\n"
                       ".333..\n"
                       ".333..\n"
                       "......\n"
                       "......\n");
}

TEST(FillRect, ClipsToThePictureAndIgnoresEmptyRectangles)
{
    Picture p = Blank(4, 3);
    Canvas c(p);
    c.BrushColour = 3;
    FillRect(c, -5, 2, 1, 100);      // off the left and bottom edges
    FillRect(c, 2, 0, 2, 3);         // no width
    FillRect(c, 3, 1, 1, 2);         // right before left
    FillRect(c, 100, 100, 200, 200); // wholly off the picture
    EXPECT_EQ(Rows(p), "....\n"
                       "....\n"
                       "3...\n");
}

TEST(FillRect, ColourOutsideTheTablePaintsEntryZero)
{
    Picture p = Blank(2, 1);
    Canvas c(p);
    c.BrushColour = 200; // the table has 5 entries
    FillRect(c, 0, 0, 1, 1);
    EXPECT_EQ(p.At(0, 0), 0);
}

TEST(LineTo, WidePenIsThreePixelsThickAndLeavesTheEndPoint)
{
    Picture p = Blank(11, 9);
    Canvas c(p);
    c.PenColour = 3;
    c.PenWidth = 3;
    MoveTo(c, 2, 4);
    LineTo(c, 8, 4);
    EXPECT_EQ(c.PenX, 8);
    EXPECT_EQ(c.PenY, 4);
    // Squares of 3 x 3 around columns 2 to 7; column 9 would only come from the
    // end point (8, 4).
    EXPECT_EQ(Rows(p), "...........\n"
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
    Picture p = Blank(5, 5);
    Canvas c(p);
    c.PenColour = 0;
    MoveTo(c, 0, 0);
    LineTo(c, 3, 3);
    LineTo(c, 3, 3); // nothing
    EXPECT_EQ(Rows(p), "0....\n"
                       ".0...\n"
                       "..0..\n"
                       ".....\n"
                       ".....\n");
}

TEST(NearestColourIndex, BlackAndWhiteTakeTheClosestEntry)
{
    Picture p = MakePicture(1, 1, 8, {{10, 10, 10}, {250, 240, 250}, {0, 0, 200}});
    EXPECT_EQ(NearestColourIndex(p, {0, 0, 0}), 0);
    EXPECT_EQ(NearestColourIndex(p, {255, 255, 255}), 1);
    Picture tie = MakePicture(1, 1, 8, {{9, 0, 0}, {0, 9, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(NearestColourIndex(tie, {0, 0, 0}), 2); // the first exact match
    Picture even = MakePicture(1, 1, 8, {{9, 0, 0}, {0, 9, 0}});
    EXPECT_EQ(NearestColourIndex(even, {0, 0, 0}), 0); // a tie goes to the lower entry
}

TEST(FloodFillBorder, FillsUpToTheBorderColourOnly)
{
    Picture p = Blank(8, 7);
    Canvas c(p);
    c.PenColour = 0;
    MoveTo(c, 1, 1);
    LineTo(c, 6, 1);
    LineTo(c, 6, 5);
    LineTo(c, 1, 5);
    LineTo(c, 1, 1);
    p.At(3, 3) = 3; // inside the ring: left as it is
    c.BrushColour = 1;
    FloodFillBorder(c, 0, 0, 0);
    EXPECT_EQ(Rows(p), "11111111\n"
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
    Picture p = Blank(5, 5);
    for (int i = 0; i < 5; ++i)
        p.At(i, 4 - i) = 0;
    p.At(2, 2) = 4;
    Canvas c(p);
    c.BrushColour = 1;
    FloodFillBorder(c, 0, 0, 0);
    EXPECT_EQ(Rows(p), "11110\n"
                       "1110.\n"
                       "114..\n"
                       "10...\n"
                       "0....\n");
}

TEST(FloodFillBorder, StartOnTheBorderOrOffThePictureDoesNothing)
{
    Picture p = Blank(3, 3);
    p.At(1, 1) = 0;
    const Picture before = p;
    Canvas c(p);
    c.BrushColour = 1;
    FloodFillBorder(c, 1, 1, 0);
    FloodFillBorder(c, -1, 0, 0);
    FloodFillBorder(c, 3, 3, 0);
    EXPECT_EQ(p.Pixels, before.Pixels);
}

} // namespace
