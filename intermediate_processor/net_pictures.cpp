/*
 * Draws both kinds of picture along one path, draw_picture, steered by a PictureKind record that
 * names the template, plotter, legend and output name. The template becomes state.image, and its
 * size fixes MarkUnit and Nets, from which marks, circles and legend take their places. Marks are
 * drawn first, then the circles with their white surround, and the legend last, all through one
 * Canvas. Marks are jittered with state.random, so the number and order of draws decide where each
 * one falls.
 */
#include "net_pictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "bmp_file.h"
#include "common/error.h"
#include "common/rounding.h"
#include "hsv_picture.h"
#include "net_projection.h"

namespace tarsel::ip {

// Compatibility: the mark unit keeps 8 bits; every mark's size and place rest on it.
std::uint8_t mark_unit_of(int picture_height)
{
    // The quotient wraps at 256: a height of 385 gives 38, while 2570 gives 257 and keeps 1.
    return static_cast<std::uint8_t>(picture_height / 10);
}

// Needs state.image and state.MarkUnit of the current template. With m = 38 and a width of 1001,
// Radius is 174.8 rounded to 175 and the centres are (250, 190) and (750, 190).
void LayOutNets(NetState& state)
{
    const std::uint8_t m = state.MarkUnit;
    const auto radius = static_cast<std::int16_t>(round_half_even(m * 4.6));
    // Taken from the rounded radius so that a horizontal axis in the Schmidt projection lands on
    // the drawn circle: 175 gives 247, and 247 * sin 45 degrees is 174.66, which rounds to 175
    // again.
    const auto area_radius = static_cast<float>(round_half_even(radius * 1.4142135623731));
    const auto quarter = static_cast<std::int16_t>(state.image.width / 4);
    for (int i = 0; i < 2; ++i) {
        NetFrame& n = state.Nets[std::size_t(i)];
        n.Radius = radius;
        n.AreaRadius = area_radius;
        n.CenterX = i == 0 ? quarter : 3 * quarter;
        n.CenterY = 5 * m;
    }
}

int mark_half_size(std::uint8_t mark_unit)
{
    return int(round_half_even(mark_unit * 0.04));
}

AxisDegrees moved_axis(const AxisDegrees& a, const Vector3& d, bool& zero_length)
{
    Vector3 b = AddVectors(AxisToVector(a), d);
    if (b.z > 0)
        b = NegateVector(b); // an axis is a line: take its lower end
    return PolarToAxis(VectorToPolar(b, &zero_length));
}

AxisDegrees JitterAxis(RandomGenerator& random, const AxisDegrees& a, bool& zero_length)
{
    // Separate statements fix that x, y and z take the draws in this order; as arguments of one
    // function call their order would be unspecified. A draw of 0.9 shifts its component by 0.06.
    Vector3 d;
    d.x = static_cast<float>((random.draw() - 0.5) * 0.15);
    d.y = static_cast<float>((random.draw() - 0.5) * 0.15);
    d.z = static_cast<float>((random.draw() - 0.5) * 0.15);
    return moved_axis(a, d, zero_length);
}

void tell_zero_divides(int count, OpenCommandView& view)
{
    for (int i = 0; i < count; ++i)
        // Compatibility: the message users know for an axis without direction.
        view.show_message("Zero divide");
}

namespace {

// Colour of entry k in the saturation picture: its fitness above the lowest,
// times 255 / range with the factor held as float32 (so 500 of 0..1000 is
// 127.4999976, which rounds to 127).
struct SatColour {
    std::uint32_t min_fitness;
    float scale;
    int operator()(const CdmEntry& e) const
    {
        // The subtraction is unsigned, so min_fitness must not exceed the entry's fitness;
        // otherwise the difference wraps to a huge number.
        const std::uint32_t above = e.Fitness - min_fitness;
        return int(round_to_int32(double(above) * scale));
    }
};

// The square mark of half side half.x around p.
void fill_mark(Canvas& canvas, const PixelPoint& p, const PixelPoint& half)
{
    // With half 2, p = (100, 80) gives the corners (98, 78) and (102, 82); with half 0 both
    // corners are p.
    const PixelPoint lt = SubtractPoint(p, half), rb = AddPoint(p, half);
    fill_rect(canvas, lt.x, lt.y, rb.x, rb.y);
}

// One pass over the entries, marking each axis in the colour colour_of gives
// its entry. Returns how many jittered axes had no direction.
template <typename ColourOf>
int plot_marks(NetState& state, Canvas& canvas, Projection projection, OpenCommandView& view, ColourOf colour_of)
{
    // The bar spans the table's room, not this file's entry count, so 30000 entries fill it
    // halfway.
    view.set_progress2_max(int(entry_table_size));
    view.raise_progress1();
    const int h = mark_half_size(state.MarkUnit);
    const PixelPoint half{h, h};
    const ProjectFunction project = projection == Projection::wulff ? ProjectWulff : ProjectSchmidt;
    const std::uint32_t count = std::min(state.EntryCount, entry_table_size);
    int zero_divides = 0;
    for (std::uint32_t k = 1; k <= count; ++k) {
        const CdmEntry& entry = state.Entries[k - 1];
        // Sigma1 on the left net comes before sigma3 on the right. Swapping them would hand each
        // axis other draws and so move the marks.
        for (int i = 0; i < 2; ++i) {
            view.set_progress2(int(k));
            canvas.pen_colour = canvas.brush_colour = colour_of(entry);
            const AxisDegrees axis = i == 0 ? AxisDegrees{entry.Sigma1Azimuth, entry.Sigma1Plunge}
                                            : AxisDegrees{entry.Sigma3Azimuth, entry.Sigma3Plunge};
            bool zero_length = false;
            fill_mark(canvas, project(state.Nets, i, JitterAxis(state.random, axis, zero_length)), half);
            zero_divides += zero_length;
            // A near-horizontal axis meets the rim at both ends of its line; marking
            // the other end too keeps a cluster that straddles the rim whole.
            if (axis.Plunge < 5.0f) {
                // The test above takes the loaded plunge, not the jittered one, so whether an axis
                // uses three draws or six depends on the file alone and both pictures stay in
                // step. This end has its own three draws, so it need not lie exactly opposite the
                // first mark.
                const AxisDegrees other = OppositeAxis(JitterAxis(state.random, axis, zero_length));
                fill_mark(canvas, project(state.Nets, i, other), half);
                zero_divides += zero_length;
            }
        }
    }
    view.set_progress2(0);
    return zero_divides;
}

} // namespace

int PlotHueMarks(NetState& state, Canvas& canvas, Projection projection, OpenCommandView& view)
{
    return plot_marks(state, canvas, projection, view, [](const CdmEntry& e) { return int(e.PhiTenths); });
}

int PlotSatMarks(NetState& state, Canvas& canvas, Projection projection, OpenCommandView& view)
{
    const std::uint32_t range = state.MaxFitness - state.MinFitness;
    // An empty table passes this test: the scale below may then be infinite, but no entry asks for
    // a colour.
    if (range == 0 && state.EntryCount > 0)
        throw Error("The fitness range of the saturation scale is empty (division by zero).", ErrorKind::flat_fitness);
    // The extremes must span the plotted entries, so that the lowest gets colour 0 and the highest
    // 255. For 200 to 710 the scale is 0.5, and a fitness of 300 gets colour 50.
    const SatColour colour{state.MinFitness, static_cast<float>(255.0 / double(range))};
    return plot_marks(state, canvas, projection, view, colour);
}

namespace {

// What makes the hue picture and the saturation picture differ.
struct PictureKind {
    const char* template_name;
    // Checked at loading, since the legend uses colour indices directly: 0 to 10 for hue, 0 to 255
    // for saturation.
    std::size_t colours_needed; // of the template's colour table
    const char* name;
    int (*plot)(NetState&, Canvas&, Projection, OpenCommandView&);
    void (*legend)(const NetState&, Canvas&);
    // A pointer to member, so the constant records below can pick the name out of whichever state
    // is being drawn.
    std::string NetState::*file_name;
};

const PictureKind hue_picture{"RBW.bmp", 11, "hue", PlotHueMarks, DrawHueLegend, &NetState::HueFileName};
const PictureKind sat_picture{"GRY.bmp", 256, "saturation", PlotSatMarks, DrawSatLegend, &NetState::SatFileName};

} // namespace

int max_template_height()
{
    // The band's height depends on the picture's own height, so the limit is searched from the top
    // down; the first height that fits is the tallest.
    int height = max_image_side;
    while (height + title_band_height(height) > max_image_side)
        --height;
    return height;
}

namespace {

// The template of a picture, from the program's folder.
Picture load_template(const NetState& state, const PictureKind& kind)
{
    const std::string path = (std::filesystem::path(state.ProgramFolder) / kind.template_name).string();
    // Filled locally and returned only after the checks, so a rejected template leaves state.image
    // as it was.
    Picture picture;
    if (!load_bmp_file(path, picture))
        throw Error(std::string("File ") + kind.template_name + " not found.", ErrorKind::template_missing);
    if (picture.height > max_template_height())
        throw Error("File " + path + " is " + std::to_string(picture.height) +
                        " pixels high; a template may be at most " + std::to_string(max_template_height()) +
                        ", so that the combined picture, with its title band below, stays within " +
                        std::to_string(max_image_side) + " pixels.",
                    ErrorKind::bad_template);
    if (picture.colour_table.size() < kind.colours_needed)
        throw Error("File " + path + " has " + std::to_string(picture.colour_table.size()) + " colours; the " +
                        kind.name + " picture needs at least " + std::to_string(kind.colours_needed) + ".",
                    ErrorKind::bad_template);
    return picture;
}

// The order matters: MarkUnit comes from the new image, and LayOutNets needs both. The legend
// stands outside the circles, where DrawNets turns the background white, so it must follow. The
// view gets the finished picture before saving, so it has been shown even when the save fails.
void draw_picture(NetState& state, const PictureKind& kind, Projection projection, OpenCommandView& view)
{
    state.image = load_template(state, kind);
    state.MarkUnit = mark_unit_of(state.image.height);
    LayOutNets(state);
    // Restarting the sequence for each picture gives hue and saturation the same jitter. From 0
    // the first draw is 1 / 2^32.
    state.random.state = 0;
    Canvas canvas(state.image);
    tell_zero_divides(kind.plot(state, canvas, projection, view), view);
    DrawNets(state, canvas);
    kind.legend(state, canvas);
    view.show_picture(state.image);
    save_bmp_file(state.image, state.*kind.file_name);
}

} // namespace

void DrawNets(const NetState& state, Canvas& canvas)
{
    // The circles and the fill's border test must use the same index, whatever colours the
    // template's table holds.
    const int black = nearest_colour_index(canvas.target, {0, 0, 0});
    const int white = nearest_colour_index(canvas.target, {255, 255, 255});
    canvas.pen_colour = black;
    canvas.pen_width = 3;
    for (const NetFrame& n : state.Nets) {
        move_to(canvas, n.CenterX + n.Radius, n.CenterY);
        // One-degree steps; the last, at 360, returns to the starting pixel and closes the ring. A
        // gap would let the fill below run into the net.
        for (int j = 1; j <= 360; ++j) {
            const double angle = j * degrees_to_radians;
            line_to(canvas, n.CenterX + round_to_int32(std::cos(angle) * n.Radius),
                    n.CenterY + round_to_int32(std::sin(angle) * n.Radius));
        }
    }
    canvas.brush_colour = white;
    // Runs after the marks, so the parts of them that strayed beyond the rim are painted over too.
    flood_fill_border(canvas, 1, 1, black);
}

namespace {
int legend_box_width(std::uint8_t m)
{
    return static_cast<std::uint8_t>(round_half_even(m * 0.2));
}
int legend_centre(const NetState& s)
{
    // Nets at 250 and 750 give 500.
    return static_cast<std::int16_t>((s.Nets[0].CenterX + s.Nets[1].CenterX) / 2);
}
} // namespace

void DrawHueLegend(const NetState& state, Canvas& canvas)
{
    const int m = state.MarkUnit;
    const int s = legend_box_width(state.MarkUnit);
    const int xc = legend_centre(state);
    canvas.pen_colour = nearest_colour_index(canvas.target, {0, 0, 0});
    for (int i = 0; i <= 10; ++i) {
        // Box 5 is centred on xc. With s = 8 and xc = 500, box 0 starts at 456 and box 10 ends at
        // 544.
        const int left = (i - 5) * s + xc - s / 2;
        canvas.brush_colour = i;
        fill_rect(canvas, left, 8 * m, left + s, 10 * m);
    }
}

int sat_legend_row(std::uint8_t mark_unit, int i)
{
    // For m = 38, colour 0 lies on row 380, colour 128 on 342 and colour 255 on 304. Neighbouring
    // colours can share a row, where the higher one is drawn later.
    return static_cast<std::int16_t>(10 * mark_unit - round_half_even(mark_unit * 2.0 / 255.0 * i));
}

void DrawSatLegend(const NetState& state, Canvas& canvas)
{
    const int s = legend_box_width(state.MarkUnit);
    const int xc = legend_centre(state);
    // The same outer edges as the hue boxes: 456 and 544 for s = 8 and xc = 500.
    const int x1 = static_cast<std::int16_t>(xc - 5 * s - s / 2);
    const int x2 = static_cast<std::int16_t>(xc + 5 * s - s / 2 + s);
    for (int i = 0; i <= 255; ++i) {
        canvas.pen_colour = i;
        const int y = sat_legend_row(state.MarkUnit, i);
        move_to(canvas, x1, y);
        line_to(canvas, x2, y);
    }
}

void DrawHuePicture(NetState& state, Projection projection, OpenCommandView& view)
{
    draw_picture(state, hue_picture, projection, view);
}

void DrawSatPicture(NetState& state, Projection projection, OpenCommandView& view)
{
    draw_picture(state, sat_picture, projection, view);
}

} // namespace tarsel::ip
