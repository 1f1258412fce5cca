/*
 * Paints lines, rectangles and border fills into a picture whose pixels are entry numbers of its
 * own colour table. A Canvas carries the pen, brush and current position between calls and refers
 * to the Picture, so drawing changes the caller's pixels directly. Lines and fills first turn the
 * pen or brush number into a valid entry through paint_index, and clip to the picture. A line
 * begins where move_to or the previous line_to left the position.
 */
#include "palette_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tarsel::ip {

Picture make_picture(int width, int height, int bits_per_pixel, std::vector<PaletteColour> colour_table)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bits_per_pixel = bits_per_pixel;
    p.colour_table = std::move(colour_table);
    // The factors are widened before they are multiplied, so a large picture does not overflow
    // int. Neither size may be negative.
    p.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return p;
}

int nearest_colour_index(const Picture& picture, PaletteColour c)
{
    int best = 0;
    // No distance is negative, so -1 means that no entry has been measured yet; with an empty
    // table the answer stays 0.
    long best_distance = -1;
    for (std::size_t i = 0; i < picture.colour_table.size(); ++i) {
        const PaletteColour& e = picture.colour_table[i];
        const long dr = long(e.red) - c.red, dg = long(e.green) - c.green, db = long(e.blue) - c.blue;
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = int(i);
            best_distance = d;
        }
    }
    return best;
}

namespace {

std::uint8_t paint_index(const Picture& p, int colour)
{
    if (colour < 0 || std::size_t(colour) >= p.colour_table.size())
        return 0;
    return std::uint8_t(colour);
}

// The colour a pixel shows; an entry number past the table shows black.
PaletteColour colour_of_entry(const Picture& p, int entry)
{
    if (entry < 0 || std::size_t(entry) >= p.colour_table.size())
        return {};
    return p.colour_table[std::size_t(entry)];
}

void stamp(Canvas& c, int x, int y, std::uint8_t index)
{
    const int w = std::max(1, c.pen_width);
    // The extra pixel of an even pen goes right and down: width 2 covers offsets 0 to 1, width 3
    // covers -1 to 1, width 4 covers -1 to 2.
    const int from = -(w - 1) / 2, to = w / 2;
    Picture& p = c.target;
    for (int dy = from; dy <= to; ++dy) {
        const long yy = long(y) + dy;
        if (yy < 0 || yy >= p.height)
            continue;
        for (int dx = from; dx <= to; ++dx) {
            const long xx = long(x) + dx;
            if (xx < 0 || xx >= p.width)
                continue;
            p.at(int(xx), int(yy)) = index;
        }
    }
}

} // namespace

void fill_rect(Canvas& canvas, int left, int top, int right, int bottom)
{
    Picture& p = canvas.target;
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, p.width), b = std::min(bottom, p.height);
    // Past this test each row has at least one pixel, so p.at(l, y) below names a real element.
    if (l >= r || t >= b)
        return;
    const std::uint8_t index = paint_index(p, canvas.brush_colour);
    for (int y = t; y < b; ++y)
        std::fill(&p.at(l, y), &p.at(l, y) + (r - l), index);
}

void move_to(Canvas& canvas, int x, int y)
{
    canvas.pen_x = x;
    canvas.pen_y = y;
}

void line_to(Canvas& canvas, int x, int y)
{
    const std::uint8_t index = paint_index(canvas.target, canvas.pen_colour);
    // Bresenham over 64-bit steps so that no coordinate difference overflows.
    long long x0 = canvas.pen_x, y0 = canvas.pen_y;
    const long long x1 = x, y1 = y;
    const long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const long long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // From (0, 0) to (3, 1) err starts at 2 and the pen is stamped at (0, 0), (1, 0) and (2, 1);
    // the loop ends on reaching (3, 1), before painting it.
    long long err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        stamp(canvas, int(x0), int(y0), index);
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    move_to(canvas, x, y);
}

void flood_fill_border(Canvas& canvas, int x, int y, int border_index)
{
    Picture& p = canvas.target;
    if (!p.contains(x, y))
        return;
    // The border is compared by colour, so two entries of equal colour both stop the fill.
    const PaletteColour border = colour_of_entry(p, border_index);
    const std::uint8_t fill = paint_index(p, canvas.brush_colour);
    // Pixels keep being fillable after they are painted (the fill colour is not
    // the border colour), so a separate mark of visited pixels stops the walk.
    std::vector<std::uint8_t> seen(p.pixels.size(), 0);
    // Indexes without a range check: px and py must already lie on the picture.
    auto fillable = [&](int px, int py) {
        const std::size_t i = std::size_t(py) * std::size_t(p.width) + std::size_t(px);
        return !seen[i] && !(colour_of_entry(p, p.pixels[i]) == border);
    };
    if (!fillable(x, y))
        return;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // Different runs can push seeds into the same stretch, so this one may have been painted
        // since it was pushed.
        if (!fillable(sx, sy))
            continue;
        int left = sx, right = sx;
        while (left > 0 && fillable(left - 1, sy))
            --left;
        while (right + 1 < p.width && fillable(right + 1, sy))
            ++right;
        for (int px = left; px <= right; ++px) {
            const std::size_t i = std::size_t(sy) * std::size_t(p.width) + std::size_t(px);
            seen[i] = 1;
            p.pixels[i] = fill;
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= p.height)
                continue;
            // One seed for each unbroken fillable run is enough, since popping it widens the run
            // to both sides.
            bool in_run = false;
            for (int px = left; px <= right; ++px) {
                if (fillable(px, ny)) {
                    if (!in_run)
                        stack.emplace_back(px, ny);
                    in_run = true;
                } else {
                    in_run = false;
                }
            }
        }
    }
}

} // namespace tarsel::ip
