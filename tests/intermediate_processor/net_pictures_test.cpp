#include "net_pictures.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

#include "bmp_file.h"
#include "common/error.h"
#include "hsv_picture.h"
#include "net_loading.h"
#include "net_projection.h"
#include "open_command.h"
#include "test_support.h"

namespace tarsel::ip {
namespace {

constexpr std::uint8_t background = 200; // an entry no mark of these tests takes

std::unique_ptr<NetState> new_state()
{
    return std::make_unique<NetState>();
}

// A picture of the given size, all entry background, grey colour table.
Picture grey_picture(int width, int height)
{
    Picture p = make_picture(width, height, 8, test::grey_table());
    std::fill(p.pixels.begin(), p.pixels.end(), background);
    return p;
}

// Writes RBW.bmp and GRY.bmp of the given size into folder, all pixels entry
// background: the hue one with the colour table of the real template.
void write_templates(const test::ScratchFolder& folder, int width, int height)
{
    Picture hue;
    ASSERT_TRUE(load_bmp_file(std::string(TARSEL_TEMPLATES_DIR) + "/RBW.bmp", hue));
    Picture h = make_picture(width, height, 8, hue.colour_table);
    std::fill(h.pixels.begin(), h.pixels.end(), background);
    save_bmp_file(h, folder / "RBW.bmp");
    save_bmp_file(grey_picture(width, height), folder / "GRY.bmp");
}

// A state holding the given lines as if loaded, drawing onto a blank picture.
std::unique_ptr<NetState> state_with(const std::vector<CdmFields>& lines, int width = 770, int height = 385)
{
    auto s = new_state();
    s->EntryCount = std::uint32_t(lines.size());
    s->MinFitness = 0xFFFFFFFFu;
    s->MaxFitness = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CdmFields& l = lines[i];
        s->Entries[i] = {float(l.sigma1_azimuth), float(l.sigma1_plunge),     float(l.sigma3_azimuth),
                         float(l.sigma3_plunge),  std::uint8_t(l.phi_tenths), std::uint32_t(l.fitness)};
        s->MinFitness = std::min(s->MinFitness, std::uint32_t(l.fitness));
        s->MaxFitness = std::max(s->MaxFitness, std::uint32_t(l.fitness));
    }
    s->image = grey_picture(width, height);
    s->MarkUnit = mark_unit_of(height);
    LayOutNets(*s);
    return s;
}

// Number of pixels of each colour other than the background, on the left
// (net 0) or right (net 1) half of the picture.
std::map<int, int> mark_colours(const Picture& p, int net)
{
    std::map<int, int> count;
    for (int y = 0; y < p.height; ++y)
        for (int x = net == 0 ? 0 : p.width / 2; x < (net == 0 ? p.width / 2 : p.width); ++x)
            if (p.at(x, y) != background)
                ++count[p.at(x, y)];
    return count;
}

int mark_pixels(const Picture& p, int net)
{
    int n = 0;
    for (const auto& [colour, pixels] : mark_colours(p, net))
        n += pixels;
    return n;
}

enum class Marks { hue, sat };

void plot(NetState& s, Marks kind, Projection projection = Projection::schmidt)
{
    test::RecordingView view;
    Canvas canvas(s.image);
    s.random.state = 0;
    const int zero_divides =
        kind == Marks::hue ? PlotHueMarks(s, canvas, projection, view) : PlotSatMarks(s, canvas, projection, view);
    EXPECT_EQ(zero_divides, 0);
    EXPECT_TRUE(view.messages.empty());
}

TEST(RandomGenerator, LinearCongruentialSequenceFromZero)
{
    RandomGenerator r;
    EXPECT_EQ(r.draw(), 1.0 / 4294967296.0);
    EXPECT_EQ(r.draw(), 134775814.0 / 4294967296.0);
    EXPECT_EQ(r.state, 134775814u);
    r.state = 0xFFFFFFFFu; // wraps modulo 2^32: -134775813 + 1
    EXPECT_EQ(r.draw(), double(std::uint32_t(0u - 134775812u)) / 4294967296.0);
}

TEST(JitterAxis, ThreeDrawsInXYZOrder)
{
    // The vertical axis: its perturbed direction is that of (dx, dy).
    RandomGenerator r;
    bool zero_length = true;
    const AxisDegrees a = JitterAxis(r, {0.0f, 90.0f}, zero_length);
    RandomGenerator expect;
    const double dx = float((expect.draw() - 0.5) * 0.15), dy = float((expect.draw() - 0.5) * 0.15),
                 dz = float((expect.draw() - 0.5) * 0.15);
    EXPECT_EQ(r.state, expect.state);
    const double azimuth = 90.0 - std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    const double plunge = 90.0 - std::atan2(std::hypot(dx, dy), 1.0 - dz) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(a.Azimuth, azimuth, 1e-3);
    EXPECT_NEAR(a.Plunge, plunge, 1e-3);
    EXPECT_FALSE(zero_length);
}

TEST(JitterAxis, StaysNearTheAxisAndInTheLowerHemisphere)
{
    RandomGenerator r;
    for (float plunge : {-90.0f, -30.0f, -1.0f, 0.0f, 2.0f, 45.0f, 89.0f}) {
        for (float azimuth : {0.0f, 123.0f, 359.0f, 480.0f}) {
            bool zero_length = true;
            const AxisDegrees a = JitterAxis(r, {azimuth, plunge}, zero_length);
            EXPECT_FALSE(zero_length);
            EXPECT_GE(a.Plunge, 0.0f) << azimuth << "/" << plunge;
            // Within 0.075 per component of the unit vector (or of its opposite).
            const Vector3 u = AxisToVector({azimuth, plunge}), v = AxisToVector(a);
            EXPECT_GT(std::fabs(DotProduct(u, v)), 0.98f) << azimuth << "/" << plunge;
        }
    }
}

// A unit vector moved by at most 0.075 per component never vanishes, so no
// file brings this about: the step after the draws shows that a vector moved
// onto zero is reported, and the picture command's report shows that each
// such axis reaches the view as its own "Zero divide".
TEST(ZeroDivide, AVectorMovedOntoZeroIsReportedAndToldOncePerOccurrence)
{
    bool zero_length = false;
    const AxisDegrees up = moved_axis({0.0f, -90.0f}, {0.0f, 0.0f, -1.0f}, zero_length);
    EXPECT_TRUE(zero_length);
    EXPECT_EQ(up.Azimuth, 90.0f); // VectorToPolar's (0, 0)
    EXPECT_EQ(up.Plunge, -90.0f);
    moved_axis({0.0f, -90.0f}, {0.0f, 0.0f, -0.5f}, zero_length);
    EXPECT_FALSE(zero_length);

    for (int count : {0, 1, 3}) {
        test::RecordingView view;
        tell_zero_divides(count, view);
        EXPECT_EQ(view.messages, std::vector<std::string>(std::size_t(count), "Zero divide")) << count;
    }
}

TEST(PlotMarks, MarkSizeFollowsThePictureHeight)
{
    struct Case {
        int height, pixels_per_mark;
    } cases[] = {{385, 16}, {130, 4}, {120, 0}};
    for (const Case& c : cases) {
        auto s = state_with({{30, 40, 200, 60, 3, 0}}, 770, c.height);
        plot(*s, Marks::hue);
        EXPECT_EQ(mark_pixels(s->image, 0), c.pixels_per_mark) << c.height;
        EXPECT_EQ(mark_pixels(s->image, 1), c.pixels_per_mark) << c.height;
    }
}

TEST(PlotMarks, PlungesBelowFiveGetAnOppositeMark)
{
    struct Case {
        float plunge;
        int marks;
    } cases[] = {{4.9f, 2}, {5.0f, 1}, {0.0f, 2}, {-3.0f, 2}, {30.0f, 1}};
    for (const Case& c : cases) {
        auto s = state_with({{90, 0, 0, 45, 7, 0}});
        s->Entries[0].Sigma1Plunge = c.plunge;
        plot(*s, Marks::hue);
        EXPECT_EQ(mark_pixels(s->image, 0), 16 * c.marks) << c.plunge;
        EXPECT_EQ(mark_colours(s->image, 0), (std::map<int, int>{{7, 16 * c.marks}})) << c.plunge;
        EXPECT_EQ(mark_pixels(s->image, 1), 16);
    }
    // The opposite mark comes from three further draws.
    auto s = state_with({{90, 4, 0, 45, 7, 0}});
    plot(*s, Marks::hue);
    EXPECT_EQ(s->random.state, [] {
        RandomGenerator r;
        for (int i = 0; i < 9; ++i)
            r.draw();
        return r.state;
    }());
}

// Four entries whose axes lie far apart, so that no two marks overlap.
std::vector<CdmFields> spread(const std::vector<int>& fitness)
{
    std::vector<CdmFields> lines;
    for (std::size_t i = 0; i < fitness.size(); ++i)
        lines.push_back({int(90 * i), 45, int(90 * i + 45), 45, int(i) * 3 + 1, fitness[i]});
    return lines;
}

TEST(PlotMarks, SaturationColoursScaleTheFitnessRange)
{
    struct Case {
        std::vector<int> fitness;
        std::map<int, int> colours; // colour -> pixels on one net
    } cases[] = {
        {{0, 500, 1000}, {{0, 16}, {127, 16}, {255, 16}}}, // 127.4999976 rounds down
        {{0, 1, 2, 3}, {{0, 16}, {85, 16}, {170, 16}, {255, 16}}},
        {{40, 40, 50}, {{0, 32}, {255, 16}}},
    };
    for (const Case& c : cases) {
        auto s = state_with(spread(c.fitness));
        plot(*s, Marks::sat);
        EXPECT_EQ(mark_colours(s->image, 0), c.colours);
        EXPECT_EQ(mark_colours(s->image, 1), c.colours);
    }
}

TEST(PlotMarks, HueColourIsTheStressRatioClass)
{
    auto s = state_with({{10, 45, 100, 45, 10, 0}, {190, 45, 280, 45, 0, 9}});
    plot(*s, Marks::hue);
    EXPECT_EQ(mark_colours(s->image, 0), (std::map<int, int>{{0, 16}, {10, 16}}));
}

TEST(PlotMarks, HueAndSaturationMarksCoverTheSamePixels)
{
    std::vector<CdmFields> run = test::synthetic_run();
    for (CdmFields& l : run)
        l.fitness = l.fitness % 1001 / 2 * 2; // 0..1000; colour 200 is 783..786
    for (CdmFields& l : run)
        if (l.fitness >= 783 && l.fitness <= 786)
            l.fitness = 782;
    for (Projection projection : {Projection::schmidt, Projection::wulff}) {
        auto hue = state_with(run), sat = state_with(run);
        plot(*hue, Marks::hue, projection);
        plot(*sat, Marks::sat, projection);
        int marked = 0;
        for (std::size_t i = 0; i < hue->image.pixels.size(); ++i) {
            const bool h = hue->image.pixels[i] != background, t = sat->image.pixels[i] != background;
            ASSERT_EQ(h, t) << "pixel " << i;
            marked += h;
        }
        EXPECT_GT(marked, 50000);
    }
}

TEST(PlotMarks, ProjectionChoiceMovesTheMarks)
{
    auto schmidt = state_with(spread({0, 1})), wulff = state_with(spread({0, 1}));
    plot(*schmidt, Marks::hue, Projection::schmidt);
    plot(*wulff, Marks::hue, Projection::wulff);
    EXPECT_NE(schmidt->image.pixels, wulff->image.pixels);
    EXPECT_EQ(mark_pixels(schmidt->image, 0), mark_pixels(wulff->image, 0));
}

TEST(DrawNets, CirclesInBlackAndWhiteOutside)
{
    auto s = state_with({});
    Canvas c(s->image);
    c.brush_colour = 9;
    fill_rect(c, 4, 4, 12, 12);       // a mark outside the nets: whitened
    fill_rect(c, 188, 186, 196, 194); // a mark at the left centre: kept
    DrawNets(*s, c);
    const Picture& p = s->image;
    EXPECT_EQ(c.pen_width, 3);
    for (auto [x, y] : {std::pair{367, 190}, {192, 15}, {17, 190}, {192, 365}, {576 + 175, 190}, {576, 365}})
        EXPECT_EQ(p.at(x, y), 0) << x << "," << y; // grey level 0 is the black of this table
    for (auto [x, y] : {std::pair{1, 1}, {8, 8}, {384, 190}, {769, 384}, {0, 384}, {192, 10}})
        EXPECT_EQ(p.at(x, y), 255) << x << "," << y;
    for (auto [x, y] : {std::pair{192, 190 - 170}, {576 + 170, 190}, {300, 250}})
        EXPECT_EQ(p.at(x, y), background) << x << "," << y;
    EXPECT_EQ(p.at(192, 190), 9);
}

TEST(Legends, HueBoxesForMarkUnit38)
{
    auto s = state_with({});
    Canvas c(s->image);
    DrawHueLegend(*s, c);
    const Picture& p = s->image;
    for (int i = 0; i <= 10; ++i) {
        const int left = 340 + 8 * i;
        for (auto [x, y] : {std::pair{left, 304}, {left + 7, 304}, {left, 379}, {left + 7, 379}})
            EXPECT_EQ(p.at(x, y), i) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{339, 340}, {428, 340}, {384, 303}, {384, 380}})
        EXPECT_EQ(p.at(x, y), background) << x << "," << y;
}

TEST(Legends, SaturationLinesFromRow380UpToRow304)
{
    EXPECT_EQ(sat_legend_row(38, 0), 380);
    EXPECT_EQ(sat_legend_row(38, 128), 342);
    EXPECT_EQ(sat_legend_row(38, 255), 304);
    auto s = state_with({});
    Canvas c(s->image);
    c.pen_width = 3;
    DrawSatLegend(*s, c);
    const Picture& p = s->image;
    EXPECT_EQ(p.at(384, 303), 255);
    EXPECT_EQ(p.at(384, 381), 1); // lines 0 and 1 share row 380; 1 is drawn last
    EXPECT_EQ(p.at(384, 302), background);
    EXPECT_EQ(p.at(384, 382), background);
    // Darker downwards, the same across the legend's width.
    for (int y = 303; y <= 381; ++y) {
        if (y > 303) {
            EXPECT_LE(p.at(384, y), p.at(384, y - 1)) << y;
        }
        for (int x = 340; x <= 427; ++x)
            ASSERT_EQ(p.at(x, y), p.at(384, y)) << x << "," << y;
    }
    EXPECT_EQ(p.at(430, 342), background);
    EXPECT_EQ(p.at(337, 342), background);
}

// The open command on files and templates in a scratch folder.
class OpenCommandTest : public ::testing::Test {
protected:
    test::ScratchFolder folder;
    std::unique_ptr<NetState> state = new_state();
    test::RecordingView view;

    void SetUp() override { state->ProgramFolder = folder.path().string() + "/"; }
    void copy_real_templates()
    {
        for (const char* name : {"RBW.bmp", "GRY.bmp"})
            std::filesystem::copy_file(std::string(TARSEL_TEMPLATES_DIR) + "/" + name, folder / name);
    }
    // What the command on cdm throws; a failure when it draws both pictures.
    Error command_error(const std::string& cdm)
    {
        const std::optional<Error> e =
            test::error_from([&] { run_open_command(*state, cdm, Projection::schmidt, view); });
        if (!e)
            ADD_FAILURE() << cdm << " drawn";
        return e.value_or(Error(""));
    }
};

TEST_F(OpenCommandTest, DrawsAndSavesBothPicturesOnTheTemplates)
{
    copy_real_templates();
    test::write_cdm_file(folder / "run.cdm", test::synthetic_run());
    run_open_command(*state, folder / "run.cdm", Projection::schmidt, view);
    EXPECT_EQ(view.stages,
              (std::vector<std::string>{" Loading data", " Loading Data", " Drawing Hue File", " Drawing Sat File"}));
    EXPECT_EQ(view.shown_hue, folder / "run_hue.bmp");
    EXPECT_EQ(view.shown_sat, folder / "run_sat.bmp");
    EXPECT_EQ(view.pictures_shown, 2);
    EXPECT_EQ(view.progress1, 0);
    EXPECT_EQ(view.progress2, 0);
    for (const char* name : {"run_hue.bmp", "run_sat.bmp"}) {
        const Picture p = decode_bmp(test::read_bytes(folder / name), name);
        Picture t;
        ASSERT_TRUE(load_bmp_file(folder / (std::string(name) == "run_hue.bmp" ? "RBW.bmp" : "GRY.bmp"), t));
        EXPECT_EQ(p.width, 770);
        EXPECT_EQ(p.height, 385);
        EXPECT_EQ(p.bits_per_pixel, 8);
        EXPECT_EQ(p.colour_table, t.colour_table);
    }
    EXPECT_EQ(folder.file_names(),
              (std::vector<std::string>{"GRY.bmp", "RBW.bmp", "run.cdm", "run_hsv.png", "run_hue.bmp", "run_sat.bmp"}));
}

// The combined picture read back beside the two it combines: pixel for
// pixel, each mark has the saturation picture's grey level over 255 as its
// saturation (within 1/255), the hue of its hue-picture colour where that
// saturation is at least 0.1, and the value 1; nets and ground stay as
// they are. The legend between the nets and the title band below differ.
TEST_F(OpenCommandTest, CombinedPictureHasTheHueAndSaturationOfTheTwoPictures)
{
    copy_real_templates();
    test::write_cdm_file(folder / "run.cdm", test::synthetic_run());
    for (Projection projection : {Projection::schmidt, Projection::wulff}) {
        run_open_command(*state, folder / "run.cdm", projection, view);
        const Picture hue = decode_bmp(test::read_bytes(folder / "run_hue.bmp"), "hue");
        const Picture sat = decode_bmp(test::read_bytes(folder / "run_sat.bmp"), "sat");
        cairo_surface_t* png = cairo_image_surface_create_from_png((folder / "run_hsv.png").c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(png), hue.width);
        ASSERT_EQ(cairo_image_surface_get_height(png), hue.height + title_band_height(hue.height));
        const auto combined = [&](int x, int y) {
            std::uint32_t v;
            std::memcpy(&v,
                        cairo_image_surface_get_data(png) +
                            std::size_t(y) * std::size_t(cairo_image_surface_get_stride(png)) + std::size_t(x) * 4,
                        4);
            return PaletteColour{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
        };
        // The legend of the two pictures (net_pictures.h), a pixel of frame
        // about it.
        const int m = state->MarkUnit;
        const int s = int(std::lround(m * 0.2));
        const int xc = (state->Nets[0].CenterX + state->Nets[1].CenterX) / 2;
        const auto in_legend = [&](int x, int y) {
            return x >= xc - 5 * s - s / 2 - 1 && x <= xc + 5 * s + s / 2 + 1 && y >= 8 * m - 1;
        };
        const PaletteColour black{0, 0, 0}, white{255, 255, 255};
        int marks = 0, hued = 0;
        for (int y = 0; y < hue.height; ++y)
            for (int x = 0; x < hue.width; ++x) {
                if (in_legend(x, y))
                    continue;
                const PaletteColour h = hue.colour_table[hue.at(x, y)];
                const PaletteColour c = combined(x, y);
                if (h == black || h == white) {
                    ASSERT_EQ(c, h) << x << "," << y;
                    continue;
                }
                ++marks;
                const PaletteColour g = sat.colour_table[sat.at(x, y)];
                const double saturation = (g.red + g.green + g.blue) / 3.0 / 255.0;
                const Hsv got = hsv_of(c);
                ASSERT_NEAR(got.saturation, saturation, 1.0 / 255.0 + 1e-12) << x << "," << y;
                ASSERT_EQ(got.value, 1.0) << x << "," << y;
                if (saturation >= 0.1) {
                    ++hued;
                    const double d = std::fabs(got.hue - hsv_of(h).hue);
                    ASSERT_LE(std::min(d, 360.0 - d), 3.0) << x << "," << y;
                }
            }
        cairo_surface_destroy(png);
        EXPECT_GT(marks, 50000);
        EXPECT_GT(hued, marks / 2);
    }
}

// A file's name is bytes: one in Latin-1, not UTF-8, titles the combined
// picture in its Latin-1 characters, pixel for pixel as the same name in
// UTF-8 does (cairo dropped the title, and the text after it).
TEST_F(OpenCommandTest, ALatin1FileNameTitlesTheCombinedPictureInItsCharacters)
{
    copy_real_templates();
    std::vector<std::vector<std::uint8_t>> combined;
    for (const char* name : {"d\xe9p\xf4t.cdm", "d\u00e9p\u00f4t.cdm", "depot.cdm"}) {
        test::write_cdm_file(folder / name, test::synthetic_run());
        run_open_command(*state, folder / name, Projection::schmidt, view);
        combined.push_back(test::read_bytes(state->HsvFileName));
    }
    EXPECT_TRUE(combined[0] == combined[1]);
    EXPECT_FALSE(combined[1] == combined[2]);
}

TEST(HsvColours, RoundTripToTheNearestLevel)
{
    // The six primaries and secondaries, and greys.
    const std::pair<PaletteColour, double> hues[] = {{{255, 0, 0}, 0.0},   {{255, 255, 0}, 60.0},
                                                     {{0, 255, 0}, 120.0}, {{0, 255, 255}, 180.0},
                                                     {{0, 0, 255}, 240.0}, {{255, 0, 255}, 300.0}};
    for (const auto& [c, h] : hues) {
        EXPECT_EQ(hsv_of(c).hue, h);
        EXPECT_EQ(hsv_of(c).saturation, 1.0);
        EXPECT_EQ(colour_of({h, 1.0, 1.0}), c);
        // Half saturated: the other channels half way to white, rounded.
        const PaletteColour half = colour_of({h, 0.5, 1.0});
        for (std::uint8_t channel : {half.red, half.green, half.blue})
            EXPECT_TRUE(channel == 255 || channel == 128) << int(channel);
    }
    EXPECT_EQ(colour_of({123.0, 0.0, 1.0}), (PaletteColour{255, 255, 255}));
    EXPECT_EQ(hsv_of({90, 90, 90}).saturation, 0.0);
}

TEST_F(OpenCommandTest, SameFileTwiceGivesTheSameBytesAndWulffDiffers)
{
    copy_real_templates();
    test::write_cdm_file(folder / "run.cdm", test::synthetic_run());
    std::vector<std::vector<std::uint8_t>> pictures;
    for (Projection projection : {Projection::schmidt, Projection::schmidt, Projection::wulff}) {
        run_open_command(*state, folder / "run.cdm", projection, view);
        pictures.push_back(test::read_bytes(folder / "run_hue.bmp"));
        pictures.push_back(test::read_bytes(folder / "run_sat.bmp"));
    }
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[3]);
    EXPECT_NE(pictures[0], pictures[4]);
    EXPECT_NE(pictures[1], pictures[5]);
}

TEST_F(OpenCommandTest, MarksInsideTheNetsLieOnTheSamePixelsInBothPictures)
{
    write_templates(folder, 770, 385);
    std::vector<CdmFields> run = test::synthetic_run();
    for (CdmFields& l : run)
        l.fitness = l.fitness % 1001 >= 783 && l.fitness % 1001 <= 786 ? 782 : l.fitness % 1001;
    test::write_cdm_file(folder / "run.cdm", run);
    run_open_command(*state, folder / "run.cdm", Projection::schmidt, view);
    const Picture hue = decode_bmp(test::read_bytes(folder / "run_hue.bmp"), "hue");
    const Picture sat = decode_bmp(test::read_bytes(folder / "run_sat.bmp"), "sat");
    int inside = 0, marked = 0;
    for (const NetFrame& n : state->Nets) {
        for (int y = n.CenterY - n.Radius; y <= n.CenterY + n.Radius; ++y) {
            for (int x = n.CenterX - n.Radius; x <= n.CenterX + n.Radius; ++x) {
                const int dx = x - n.CenterX, dy = y - n.CenterY, r = n.Radius - 3;
                if (dx * dx + dy * dy > r * r)
                    continue;
                ++inside;
                const bool h = hue.at(x, y) != background, s = sat.at(x, y) != background;
                ASSERT_EQ(h, s) << x << "," << y;
                marked += h;
            }
        }
    }
    EXPECT_GT(marked, inside / 2);
}

TEST_F(OpenCommandTest, SmallTemplatesDrawNetsAndLegendsWithoutMarks)
{
    write_templates(folder, 770, 120);
    test::write_text_file(folder / "none.cdm", "");
    run_open_command(*state, folder / "none.cdm", Projection::schmidt, view);
    test::write_cdm_file(folder / "some.cdm", test::synthetic_run());
    run_open_command(*state, folder / "some.cdm", Projection::schmidt, view);
    // m = 12 gives h = 0: no marks, so the pictures equal those of no entries.
    EXPECT_EQ(test::read_bytes(folder / "some_hue.bmp"), test::read_bytes(folder / "none_hue.bmp"));
    EXPECT_EQ(test::read_bytes(folder / "some_sat.bmp"), test::read_bytes(folder / "none_sat.bmp"));
    const Picture p = decode_bmp(test::read_bytes(folder / "none_hue.bmp"), "none");
    EXPECT_EQ(p.at(state->Nets[0].CenterX + state->Nets[0].Radius, state->Nets[0].CenterY), 11); // black rim
    EXPECT_EQ(p.at(state->Nets[0].CenterX, state->Nets[0].CenterY), background);
    EXPECT_EQ(p.at(1, 1), 12);           // white outside
    EXPECT_EQ(p.at(383, 8 * 12 + 1), 5); // legend box of class 5: columns 383 and 384
}

TEST_F(OpenCommandTest, FormatErrorDrawsNothing)
{
    copy_real_templates();
    test::write_cdm_file(folder / "good.cdm", test::synthetic_run());
    run_open_command(*state, folder / "good.cdm", Projection::schmidt, view);
    view = test::RecordingView{};
    test::write_text_file(folder / "bad.cdm", "1 2 3 4 5 6\r\n1 2 3 4 5 x\r\n1 2 3 4 5 9\r\n");
    const Error e = command_error(folder / "bad.cdm");
    EXPECT_EQ(e.message, "Format error at line #2");
    EXPECT_EQ(e.shown, Shown::as_message);
    EXPECT_EQ(view.pictures_shown, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad_hue.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder / "bad_sat.bmp"));
}

TEST_F(OpenCommandTest, MissingHueTemplateStopsBeforeTheSaturationPicture)
{
    test::write_cdm_file(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    state->MarkUnit = 77;
    // GRY.bmp, missing too, is not looked for.
    const Error e = command_error(folder / "run.cdm");
    EXPECT_EQ(e.message, "File RBW.bmp not found.");
    EXPECT_EQ(e.shown, Shown::as_message);
    EXPECT_EQ(state->MarkUnit, 77);
    EXPECT_EQ(view.progress1, 0);
    EXPECT_EQ(view.progress2, 0);
    EXPECT_EQ(folder.file_names(), std::vector<std::string>{"run.cdm"});
}

TEST_F(OpenCommandTest, MissingSaturationTemplateKeepsTheHuePicture)
{
    copy_real_templates();
    std::filesystem::remove(folder / "GRY.bmp");
    test::write_cdm_file(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    const Error e = command_error(folder / "run.cdm");
    EXPECT_EQ(e.message, "File GRY.bmp not found.");
    EXPECT_EQ(e.shown, Shown::as_message);
    EXPECT_EQ(view.pictures_shown, 1); // the hue picture
    EXPECT_EQ(view.progress1, 0);      // back from 1, as at the end of a drawing
    EXPECT_EQ(view.progress2, 0);
    EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"RBW.bmp", "run.cdm", "run_hue.bmp"}));
}

TEST_F(OpenCommandTest, UnusableTemplatesAreErrorsNamingThemAndWriteNothing)
{
    struct Case {
        const char* name;
        Picture picture; // empty: garbage bytes instead
        const char* reason;
    } cases[] = {
        {"RBW.bmp", {}, "not a bitmap"},
        {"RBW.bmp", make_picture(770, 385, 8, std::vector<PaletteColour>(10)), "needs at least 11"},
        {"GRY.bmp", make_picture(770, 385, 4, std::vector<PaletteColour>(16)), "needs at least 256"},
    };
    test::write_cdm_file(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::filesystem::remove(folder / "run_hue.bmp");
        copy_real_templates();
        std::filesystem::remove(folder / c.name);
        if (c.picture.pixels.empty())
            test::write_text_file(folder / c.name, "BM this is not a bitmap");
        else
            save_bmp_file(c.picture, folder / c.name);
        const Error e = command_error(folder / "run.cdm");
        EXPECT_NE(e.message.find(folder / c.name), std::string::npos) << e.message;
        EXPECT_NE(e.message.find(c.reason), std::string::npos) << e.message;
        EXPECT_EQ(e.shown, Shown::as_error);
        EXPECT_FALSE(std::filesystem::exists(folder / "run_sat.bmp"));
        EXPECT_EQ(std::filesystem::exists(folder / "run_hue.bmp"), std::string(c.name) == "GRY.bmp");
        std::filesystem::remove(folder / "RBW.bmp");
        std::filesystem::remove(folder / "GRY.bmp");
    }
}

TEST_F(OpenCommandTest, UnwritablePictureIsAnErrorAndLeavesNoPartialFile)
{
    copy_real_templates();
    test::write_cdm_file(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    std::filesystem::create_directory(folder.path() / "run_hue.bmp"); // the name is taken by a folder
    const Error e = command_error(folder / "run.cdm");
    EXPECT_NE(e.message.find("File " + folder / "run_hue.bmp" + " could not be written"), std::string::npos)
        << e.message;
    EXPECT_EQ(e.shown, Shown::as_error);
    EXPECT_EQ(view.progress1, 1); // an error leaves the bars where they stood
    EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"GRY.bmp", "RBW.bmp", "run.cdm", "run_hue.bmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "run_hue.bmp"));
    // A folder that vanished after the load.
    LoadCdmFile(*state, folder / "run.cdm", view);
    state->HueFileName = folder / "gone/run_hue.bmp";
    EXPECT_THROW(DrawHuePicture(*state, Projection::schmidt, view), Error);
}

} // namespace
} // namespace tarsel::ip
