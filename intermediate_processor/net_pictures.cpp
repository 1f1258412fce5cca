#include "net_pictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "bmp_file.h"
#include "ip_error.h"
#include "ip_numbers.h"
#include "net_projection.h"

std::uint8_t MarkUnitOf(int pictureHeight)
{
    return static_cast<std::uint8_t>(pictureHeight / 10);
}

void LayOutNets(NetState& state)
{
    const std::uint8_t m = state.MarkUnit;
    const auto radius = static_cast<std::int16_t>(RoundHalfEven(m * 4.6));
    const auto areaRadius = static_cast<float>(RoundHalfEven(radius * 1.4142135623731));
    const auto quarter = static_cast<std::int16_t>(state.Image.Width / 4);
    for (int i = 0; i < 2; ++i) {
        NetFrame& n = state.Nets[std::size_t(i)];
        n.Radius = radius;
        n.AreaRadius = areaRadius;
        n.CenterX = i == 0 ? quarter : 3 * quarter;
        n.CenterY = 5 * m;
    }
}

int MarkHalfSize(std::uint8_t markUnit)
{
    return int(RoundHalfEven(markUnit * 0.04));
}

AxisDegrees JitterAxis(RandomGenerator& random, const AxisDegrees& a, OpenCommandView& view)
{
    Vector3 d;
    d.x = static_cast<float>((random.Draw() - 0.5) * 0.15);
    d.y = static_cast<float>((random.Draw() - 0.5) * 0.15);
    d.z = static_cast<float>((random.Draw() - 0.5) * 0.15);
    Vector3 b = AddVectors(AxisToVector(a), d);
    if (b.z > 0)
        b = NegateVector(b); // an axis is a line: take its lower end
    bool zeroLength = false;
    const PolarDegrees p = VectorToPolar(b, &zeroLength);
    if (zeroLength)
        view.ShowMessage("Zero divide");
    return PolarToAxis(p);
}

namespace {

// Colour of entry k in the saturation picture: its fitness above the lowest,
// times 255 / range with the factor held as float32 (so 500 of 0..1000 is
// 127.4999976, which rounds to 127).
struct SatColour {
    std::uint32_t MinFitness;
    float Scale;
    int operator()(const CdmEntry& e) const
    {
        const std::uint32_t above = e.Fitness - MinFitness;
        return int(RoundToInt32(double(above) * Scale));
    }
};

template <typename ColourOf>
void PlotMarks(NetState& state, Canvas& canvas, OpenCommandView& view, ColourOf colourOf)
{
    view.SetProgress2Max(int(kEntryTableSize));
    view.RaiseProgress1();
    const int h = MarkHalfSize(state.MarkUnit);
    const PixelPoint half{h, h};
    const ProjectFunction project = view.WulffChecked() ? ProjectWulff : ProjectSchmidt;
    const std::uint32_t count = std::min(state.EntryCount, kEntryTableSize);
    for (std::uint32_t k = 1; k <= count; ++k) {
        const CdmEntry& entry = state.Entries[k - 1];
        for (int i = 0; i < 2; ++i) {
            view.SetProgress2(int(k));
            const int colour = colourOf(entry);
            canvas.PenColour = colour;
            canvas.BrushColour = colour;
            const AxisDegrees axis = i == 0 ? AxisDegrees{entry.Sigma1Azimuth, entry.Sigma1Plunge}
                                            : AxisDegrees{entry.Sigma3Azimuth, entry.Sigma3Plunge};
            PixelPoint p = project(state.Nets, i, JitterAxis(state.Random, axis, view));
            PixelPoint lt = SubtractPoint(p, half), rb = AddPoint(p, half);
            FillRect(canvas, lt.X, lt.Y, rb.X, rb.Y);
            // A near-horizontal axis meets the rim at both ends of its line; marking
            // the other end too keeps a cluster that straddles the rim whole.
            if (axis.Plunge < 5.0f) {
                p = project(state.Nets, i, OppositeAxis(JitterAxis(state.Random, axis, view)));
                lt = SubtractPoint(p, half);
                rb = AddPoint(p, half);
                FillRect(canvas, lt.X, lt.Y, rb.X, rb.Y);
            }
        }
    }
    view.SetProgress2(0);
}

} // namespace

void PlotHueMarks(NetState& state, Canvas& canvas, OpenCommandView& view)
{
    PlotMarks(state, canvas, view, [](const CdmEntry& e) { return int(e.PhiTenths); });
}

void PlotSatMarks(NetState& state, Canvas& canvas, OpenCommandView& view)
{
    const std::uint32_t range = state.MaxFitness - state.MinFitness;
    if (range == 0 && state.EntryCount > 0)
        throw TarselIPError("The fitness range of the saturation scale is empty (division by zero).");
    const SatColour colour{state.MinFitness, static_cast<float>(255.0 / double(range))};
    PlotMarks(state, canvas, view, colour);
}

namespace {

bool DrawPicture(NetState& state, OpenCommandView& view, const char* templateName, std::size_t coloursNeeded,
                 bool saturation)
{
    const std::string path = (std::filesystem::path(state.ProgramFolder) / templateName).string();
    Picture picture;
    if (!LoadBmpFile(path, picture)) {
        view.ShowMessage(std::string("File ") + templateName + " not found.");
        return false;
    }
    if (picture.ColourTable.size() < coloursNeeded)
        throw TarselIPError("File " + path + " has " + std::to_string(picture.ColourTable.size()) + " colours; the " +
                            (saturation ? "saturation" : "hue") + " picture needs at least " +
                            std::to_string(coloursNeeded) + ".");

    state.Image = std::move(picture);
    state.MarkUnit = MarkUnitOf(state.Image.Height);
    LayOutNets(state);
    state.Random.State = 0;
    Canvas canvas(state.Image);
    if (saturation)
        PlotSatMarks(state, canvas, view);
    else
        PlotHueMarks(state, canvas, view);
    DrawNets(state, canvas);
    if (saturation)
        DrawSatLegend(state, canvas);
    else
        DrawHueLegend(state, canvas);
    view.ShowPicture(state.Image);
    SaveBmpFile(state.Image, saturation ? state.SatFileName : state.HueFileName);
    return true;
}

} // namespace

void DrawNets(const NetState& state, Canvas& canvas)
{
    const int black = NearestColourIndex(canvas.Target, {0, 0, 0});
    const int white = NearestColourIndex(canvas.Target, {255, 255, 255});
    canvas.PenColour = black;
    canvas.PenWidth = 3;
    for (const NetFrame& n : state.Nets) {
        MoveTo(canvas, n.CenterX + n.Radius, n.CenterY);
        for (int j = 1; j <= 360; ++j) {
            const double angle = j * kDegreesToRadians;
            LineTo(canvas, n.CenterX + RoundToInt32(std::cos(angle) * n.Radius),
                   n.CenterY + RoundToInt32(std::sin(angle) * n.Radius));
        }
    }
    canvas.BrushColour = white;
    FloodFillBorder(canvas, 1, 1, black);
}

namespace {
int LegendBoxWidth(std::uint8_t m)
{
    return static_cast<std::uint8_t>(RoundHalfEven(m * 0.2));
}
int LegendCentre(const NetState& s)
{
    return static_cast<std::int16_t>((s.Nets[0].CenterX + s.Nets[1].CenterX) / 2);
}
} // namespace

void DrawHueLegend(const NetState& state, Canvas& canvas)
{
    const int m = state.MarkUnit;
    const int s = LegendBoxWidth(state.MarkUnit);
    const int xc = LegendCentre(state);
    canvas.PenColour = NearestColourIndex(canvas.Target, {0, 0, 0});
    for (int i = 0; i <= 10; ++i) {
        const int left = (i - 5) * s + xc - s / 2;
        canvas.BrushColour = i;
        FillRect(canvas, left, 8 * m, left + s, 10 * m);
    }
}

int SatLegendRow(std::uint8_t markUnit, int i)
{
    return static_cast<std::int16_t>(10 * markUnit - RoundHalfEven(markUnit * 2.0 / 255.0 * i));
}

void DrawSatLegend(const NetState& state, Canvas& canvas)
{
    const int s = LegendBoxWidth(state.MarkUnit);
    const int xc = LegendCentre(state);
    const int x1 = static_cast<std::int16_t>(xc - 5 * s - s / 2);
    const int x2 = static_cast<std::int16_t>(xc + 5 * s - s / 2 + s);
    for (int i = 0; i <= 255; ++i) {
        canvas.PenColour = i;
        const int y = SatLegendRow(state.MarkUnit, i);
        MoveTo(canvas, x1, y);
        LineTo(canvas, x2, y);
    }
}

bool DrawHuePicture(NetState& state, OpenCommandView& view)
{
    return DrawPicture(state, view, "RBW.bmp", 11, false);
}

bool DrawSatPicture(NetState& state, OpenCommandView& view)
{
    return DrawPicture(state, view, "GRY.bmp", 256, true);
}
