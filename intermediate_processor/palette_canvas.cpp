#include "palette_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

Picture MakePicture(int width, int height, int bitsPerPixel, std::vector<PaletteColour> colourTable)
{
    Picture p;
    p.Width = width;
    p.Height = height;
    p.BitsPerPixel = bitsPerPixel;
    p.ColourTable = std::move(colourTable);
    p.Pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return p;
}

int NearestColourIndex(const Picture& picture, PaletteColour c)
{
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < picture.ColourTable.size(); ++i) {
        const PaletteColour& e = picture.ColourTable[i];
        const long dr = long(e.Red) - c.Red, dg = long(e.Green) - c.Green, db = long(e.Blue) - c.Blue;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

namespace {

std::uint8_t PaintIndex(const Picture& p, int colour)
{
    if (colour < 0 || std::size_t(colour) >= p.ColourTable.size())
        return 0;
    return std::uint8_t(colour);
}

// The colour a pixel shows; an entry number past the table shows black.
PaletteColour ColourOfEntry(const Picture& p, int entry)
{
    if (entry < 0 || std::size_t(entry) >= p.ColourTable.size())
        return {};
    return p.ColourTable[std::size_t(entry)];
}

void Stamp(Canvas& c, int x, int y, std::uint8_t index)
{
    const int w = std::max(1, c.PenWidth);
    const int from = -(w - 1) / 2, to = w / 2;
    Picture& p = c.Target;
    for (int dy = from; dy <= to; ++dy) {
        const long yy = long(y) + dy;
        if (yy < 0 || yy >= p.Height)
            continue;
        for (int dx = from; dx <= to; ++dx) {
            const long xx = long(x) + dx;
            if (xx < 0 || xx >= p.Width)
                continue;
            p.At(int(xx), int(yy)) = index;
        }
    }
}

} // namespace

void FillRect(Canvas& canvas, int left, int top, int right, int bottom)
{
    Picture& p = canvas.Target;
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, p.Width), b = std::min(bottom, p.Height);
    if (l >= r || t >= b)
        return;
    const std::uint8_t index = PaintIndex(p, canvas.BrushColour);
    for (int y = t; y < b; ++y)
        std::fill(&p.At(l, y), &p.At(l, y) + (r - l), index);
}

void MoveTo(Canvas& canvas, int x, int y)
{
    canvas.PenX = x;
    canvas.PenY = y;
}

void LineTo(Canvas& canvas, int x, int y)
{
    const std::uint8_t index = PaintIndex(canvas.Target, canvas.PenColour);
    // Bresenham over 64-bit steps so that no coordinate difference overflows.
    long long x0 = canvas.PenX, y0 = canvas.PenY;
    const long long x1 = x, y1 = y;
    const long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const long long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        Stamp(canvas, int(x0), int(y0), index);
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
    MoveTo(canvas, x, y);
}

void FloodFillBorder(Canvas& canvas, int x, int y, int borderIndex)
{
    Picture& p = canvas.Target;
    if (!p.Contains(x, y))
        return;
    const PaletteColour border = ColourOfEntry(p, borderIndex);
    const std::uint8_t fill = PaintIndex(p, canvas.BrushColour);
    // Pixels keep being fillable after they are painted (the fill colour is not
    // the border colour), so a separate mark of visited pixels stops the walk.
    std::vector<std::uint8_t> seen(p.Pixels.size(), 0);
    auto fillable = [&](int px, int py) {
        const std::size_t i = std::size_t(py) * std::size_t(p.Width) + std::size_t(px);
        return !seen[i] && !(ColourOfEntry(p, p.Pixels[i]) == border);
    };
    if (!fillable(x, y))
        return;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        if (!fillable(sx, sy))
            continue;
        int left = sx, right = sx;
        while (left > 0 && fillable(left - 1, sy))
            --left;
        while (right + 1 < p.Width && fillable(right + 1, sy))
            ++right;
        for (int px = left; px <= right; ++px) {
            const std::size_t i = std::size_t(sy) * std::size_t(p.Width) + std::size_t(px);
            seen[i] = 1;
            p.Pixels[i] = fill;
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= p.Height)
                continue;
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                if (fillable(px, ny)) {
                    if (!inRun)
                        stack.emplace_back(px, ny);
                    inRun = true;
                } else {
                    inRun = false;
                }
            }
        }
    }
}
