/*
 * Checks the plotting of marks, nets and legends on pictures held in memory, then the whole open
 * command on files in a scratch folder. In the first part StateWith builds a state as a load would
 * leave it, Plot draws one kind of mark into that state's own picture, and the counting helpers
 * take whatever differs from kBackground as a mark. Plot restarts the random generator at 0, so
 * two plots of equal entries can be compared pixel for pixel. In the second part the templates and
 * the .cdm file must be in the folder before RunOpenCommand, and results are read from the saved
 * bitmaps, the state and the recording view.
 */
#include "net_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>

#include "bmp_file.h"
#include "ip_error.h"
#include "net_loading.h"
#include "net_projection.h"
#include "open_command.h"
#include "test_support.h"

namespace {

using test::CdmLine;

constexpr std::uint8_t kBackground = 200; // an entry no mark of these tests takes

std::unique_ptr<NetState> NewState()
{
    return std::make_unique<NetState>();
}

// A picture of the given size, all entry kBackground, grey colour table.
Picture GreyPicture(int width, int height)
{
    Picture p = MakePicture(width, height, 8, test::GreyTable());
    std::fill(p.Pixels.begin(), p.Pixels.end(), kBackground);
    return p;
}

// Writes RBW.bmp and GRY.bmp of the given size into folder, all pixels entry
// kBackground: the hue one with the colour table of the real template.
void WriteTemplates(const test::ScratchFolder& folder, int width, int height)
{
    // A failed ASSERT leaves this helper but not the test that called it, which would go on
    // without templates.
    Picture hue;
    ASSERT_TRUE(LoadBmpFile(std::string(TARSEL_TEMPLATES_DIR) + "/RBW.bmp", hue));
    Picture h = MakePicture(width, height, 8, hue.ColourTable);
    std::fill(h.Pixels.begin(), h.Pixels.end(), kBackground);
    SaveBmpFile(h, folder / "RBW.bmp");
    SaveBmpFile(GreyPicture(width, height), folder / "GRY.bmp");
}

// A state holding the given lines as if loaded, drawing onto a blank picture.
std::unique_ptr<NetState> StateWith(const std::vector<CdmLine>& lines, int width = 770, int height = 385)
{
    auto s = NewState();
    s->EntryCount = std::uint32_t(lines.size());
    // The range starts inverted so that the first line sets both ends. With no lines it stays
    // inverted, minimum 0xFFFFFFFF above maximum 0.
    s->MinFitness = 0xFFFFFFFFu;
    s->MaxFitness = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CdmLine& l = lines[i];
        // Entries is indexed, not grown, so it must already have room for the lines given.
        s->Entries[i] = {float(l.Sigma1Azimuth), float(l.Sigma1Plunge),     float(l.Sigma3Azimuth),
                         float(l.Sigma3Plunge),  std::uint8_t(l.PhiTenths), std::uint32_t(l.Fitness)};
        s->MinFitness = std::min(s->MinFitness, std::uint32_t(l.Fitness));
        s->MaxFitness = std::max(s->MaxFitness, std::uint32_t(l.Fitness));
    }
    // LayOutNets gets nothing but the state, so the picture and its mark unit are put there first.
    // The default 385 rows give mark unit 38, on which the pixel positions in the net and legend
    // tests rest.
    s->Image = GreyPicture(width, height);
    s->MarkUnit = MarkUnitOf(height);
    LayOutNets(*s);
    return s;
}

// Number of pixels of each colour other than the background, on the left
// (net 0) or right (net 1) half of the picture.
std::map<int, int> MarkColours(const Picture& p, int net)
{
    // A colour without pixels gets no key, so comparing with an expected map also proves that no
    // other colour was drawn. At width 770, net 0 is counted in columns 0 to 384 and net 1 in 385
    // to 769.
    std::map<int, int> count;
    for (int y = 0; y < p.Height; ++y)
        for (int x = net == 0 ? 0 : p.Width / 2; x < (net == 0 ? p.Width / 2 : p.Width); ++x)
            if (p.At(x, y) != kBackground)
                ++count[p.At(x, y)];
    return count;
}

int MarkPixels(const Picture& p, int net)
{
    // A pixel covered by two marks counts once, so a total is a multiple of the mark size when
    // marks do not overlap.
    int n = 0;
    for (const auto& [colour, pixels] : MarkColours(p, net))
        n += pixels;
    return n;
}

enum class Marks { Hue, Sat };

void Plot(NetState& s, Marks kind, bool wulff = false)
{
    test::RecordingView view;
    view.Wulff = wulff;
    Canvas canvas(s.Image);
    // Starting each plot from the same state makes hue and saturation marks of equal entries get
    // the same jitter, and so the same pixels.
    s.Random.State = 0;
    if (kind == Marks::Hue)
        PlotHueMarks(s, canvas, view);
    else
        PlotSatMarks(s, canvas, view);
    EXPECT_TRUE(view.Messages.empty());
}

TEST(RandomGenerator, LinearCongruentialSequenceFromZero)
{
    RandomGenerator r;
    // A draw first steps the state to state * 134775813 + 1 modulo 2^32, then returns it divided
    // by 2^32. From 0 the states are 1 and 134775814.
    EXPECT_EQ(r.Draw(), 1.0 / 4294967296.0);
    EXPECT_EQ(r.Draw(), 134775814.0 / 4294967296.0);
    EXPECT_EQ(r.State, 134775814u);
    r.State = 0xFFFFFFFFu; // wraps modulo 2^32: -134775813 + 1
    EXPECT_EQ(r.Draw(), double(std::uint32_t(0u - 134775812u)) / 4294967296.0);
}

TEST(JitterAxis, ThreeDrawsInXYZOrder)
{
    // The vertical axis: its perturbed direction is that of (dx, dy).
    RandomGenerator r;
    test::RecordingView view;
    const AxisDegrees a = JitterAxis(r, {0.0f, 90.0f}, view);
    // A second generator from the same starting state replays the draws that JitterAxis should
    // have made.
    RandomGenerator expect;
    // Separate declarators fix the order of the draws as x, y, z. Each shift lies from -0.075 up
    // to, but not including, 0.075: the first draw, nearly 0, gives dx of about -0.075, and the
    // second, about 0.0314, gives dy of about -0.0703.
    const double dx = float((expect.Draw() - 0.5) * 0.15), dy = float((expect.Draw() - 0.5) * 0.15),
                 dz = float((expect.Draw() - 0.5) * 0.15);
    // Equal states show that exactly three numbers were taken; one more or fewer would shift the
    // jitter of all later marks.
    EXPECT_EQ(r.State, expect.State);
    // Azimuth runs clockwise from the y axis, hence 90 minus the mathematical angle. With the
    // shifts above, atan2 gives about -136.9 degrees and the azimuth is about 226.9.
    const double azimuth = 90.0 - std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // Plunge is 90 minus the angle from the vertical. The downward part is 1 - dz because dz
    // counts upwards.
    const double plunge = 90.0 - std::atan2(std::hypot(dx, dy), 1.0 - dz) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(a.Azimuth, azimuth, 1e-3);
    EXPECT_NEAR(a.Plunge, plunge, 1e-3);
    EXPECT_TRUE(view.Messages.empty());
}

TEST(JitterAxis, StaysNearTheAxisAndInTheLowerHemisphere)
{
    RandomGenerator r;
    test::RecordingView view;
    // Negative plunges point above the horizontal and must come back as the opposite, downward
    // end; near 0 the jitter itself can push an axis across. Azimuth 480 lies beyond a full turn.
    for (float plunge : {-90.0f, -30.0f, -1.0f, 0.0f, 2.0f, 45.0f, 89.0f}) {
        for (float azimuth : {0.0f, 123.0f, 359.0f, 480.0f}) {
            const AxisDegrees a = JitterAxis(r, {azimuth, plunge}, view);
            EXPECT_GE(a.Plunge, 0.0f) << azimuth << "/" << plunge;
            // Within 0.075 per component of the unit vector (or of its opposite).
            const Vector3 u = AxisToVector({azimuth, plunge}), v = AxisToVector(a);
            // The absolute value accepts either end of the axis. The longest possible shift is
            // 0.075 * sqrt(3), about 0.13, which keeps the cosine above 0.99, so 0.98 leaves some
            // room.
            EXPECT_GT(std::fabs(DotProduct(u, v)), 0.98f) << azimuth << "/" << plunge;
        }
    }
    EXPECT_TRUE(view.Messages.empty());
}

TEST(PlotMarks, MarkSizeFollowsThePictureHeight)
{
    struct Case {
        int height, pixelsPerMark;
    } cases[] = {{385, 16}, {130, 4}, {120, 0}};
    for (const Case& c : cases) {
        // Plunges of 40 and 60 give one mark per net, so the count is the size of a single mark.
        auto s = StateWith({{30, 40, 200, 60, 3, 0}}, 770, c.height);
        Plot(*s, Marks::Hue);
        EXPECT_EQ(MarkPixels(s->Image, 0), c.pixelsPerMark) << c.height;
        EXPECT_EQ(MarkPixels(s->Image, 1), c.pixelsPerMark) << c.height;
    }
}

TEST(PlotMarks, PlungesBelowFiveGetAnOppositeMark)
{
    // The limit itself is excluded: 4.9 gives two marks, 5.0 one. Horizontal and negative plunges
    // count as below it.
    struct Case {
        float plunge;
        int marks;
    } cases[] = {{4.9f, 2}, {5.0f, 1}, {0.0f, 2}, {-3.0f, 2}, {30.0f, 1}};
    for (const Case& c : cases) {
        auto s = StateWith({{90, 0, 0, 45, 7, 0}});
        // Written straight into the entry, so that the fractional plunge reaches the plot as it
        // stands.
        s->Entries[0].Sigma1Plunge = c.plunge;
        Plot(*s, Marks::Hue);
        EXPECT_EQ(MarkPixels(s->Image, 0), 16 * c.marks) << c.plunge;
        // Both ends of the axis carry the colour of the entry's class, 7, and lie far enough apart
        // not to overlap: 32 pixels for two marks.
        EXPECT_EQ(MarkColours(s->Image, 0), (std::map<int, int>{{7, 16 * c.marks}})) << c.plunge;
        EXPECT_EQ(MarkPixels(s->Image, 1), 16);
    }
    // The opposite mark comes from three further draws.
    auto s = StateWith({{90, 4, 0, 45, 7, 0}});
    Plot(*s, Marks::Hue);
    // Nine draws in all: three for the Sigma1 mark, three for its opposite and three for the
    // Sigma3 mark, whose plunge of 45 needs no opposite.
    EXPECT_EQ(s->Random.State, [] {
        RandomGenerator r;
        for (int i = 0; i < 9; ++i)
            r.Draw();
        return r.State;
    }());
}

// Four entries whose axes lie far apart, so that no two marks overlap.
std::vector<CdmLine> Spread(const std::vector<int>& fitness)
{
    std::vector<CdmLine> lines;
    // Entry i lies at azimuth 90 * i on one net and 45 degrees further on the other, with class 3
    // * i + 1, so four entries have classes 1, 4, 7 and 10. A fifth would come round to azimuth
    // 360, on top of the first.
    for (std::size_t i = 0; i < fitness.size(); ++i)
        lines.push_back({int(90 * i), 45, int(90 * i + 45), 45, int(i) * 3 + 1, fitness[i]});
    return lines;
}

TEST(PlotMarks, SaturationColoursScaleTheFitnessRange)
{
    // The colour is (fitness - minimum) / (maximum - minimum) * 255, rounded. Fitness 0 to 3 gives
    // steps of 85; in 40, 40, 50 the two lowest share colour 0, hence 32 pixels.
    struct Case {
        std::vector<int> fitness;
        std::map<int, int> colours; // colour -> pixels on one net
    } cases[] = {
        {{0, 500, 1000}, {{0, 16}, {127, 16}, {255, 16}}}, // 127.4999976 rounds down
        {{0, 1, 2, 3}, {{0, 16}, {85, 16}, {170, 16}, {255, 16}}},
        {{40, 40, 50}, {{0, 32}, {255, 16}}},
    };
    for (const Case& c : cases) {
        auto s = StateWith(Spread(c.fitness));
        Plot(*s, Marks::Sat);
        EXPECT_EQ(MarkColours(s->Image, 0), c.colours);
        EXPECT_EQ(MarkColours(s->Image, 1), c.colours);
    }
}

TEST(PlotMarks, HueColourIsTheStressRatioClass)
{
    // The classes at both ends of the scale, 10 and 0, are used directly as table entries. The
    // differing fitness values have no influence on the hue colour.
    auto s = StateWith({{10, 45, 100, 45, 10, 0}, {190, 45, 280, 45, 0, 9}});
    Plot(*s, Marks::Hue);
    EXPECT_EQ(MarkColours(s->Image, 0), (std::map<int, int>{{0, 16}, {10, 16}}));
}

TEST(PlotMarks, HueAndSaturationMarksCoverTheSamePixels)
{
    std::vector<CdmLine> run = test::SyntheticRun();
    for (CdmLine& l : run)
        l.Fitness = l.Fitness % 1001 / 2 * 2; // 0..1000; colour 200 is 783..786
    // A saturation mark of colour 200 would look like background and break the comparison. Over
    // the range 0 to 1000, fitness 784 gives 199.92, rounded to 200, while 782 gives 199.41,
    // rounded to 199.
    for (CdmLine& l : run)
        if (l.Fitness >= 783 && l.Fitness <= 786)
            l.Fitness = 782;
    for (bool wulff : {false, true}) {
        auto hue = StateWith(run), sat = StateWith(run);
        Plot(*hue, Marks::Hue, wulff);
        Plot(*sat, Marks::Sat, wulff);
        int marked = 0;
        for (std::size_t i = 0; i < hue->Image.Pixels.size(); ++i) {
            const bool h = hue->Image.Pixels[i] != kBackground, t = sat->Image.Pixels[i] != kBackground;
            ASSERT_EQ(h, t) << "pixel " << i;
            marked += h;
        }
        // Two blank pictures would also agree, so a large marked area is required as well.
        EXPECT_GT(marked, 50000);
    }
}

TEST(PlotMarks, ProjectionChoiceMovesTheMarks)
{
    auto schmidt = StateWith(Spread({0, 1})), wulff = StateWith(Spread({0, 1}));
    Plot(*schmidt, Marks::Hue, false);
    Plot(*wulff, Marks::Hue, true);
    EXPECT_NE(schmidt->Image.Pixels, wulff->Image.Pixels);
    // The projection moves a mark without changing its size, so the pixel totals agree although
    // the pictures differ.
    EXPECT_EQ(MarkPixels(schmidt->Image, 0), MarkPixels(wulff->Image, 0));
}

TEST(DrawNets, CirclesInBlackAndWhiteOutside)
{
    auto s = StateWith({});
    Canvas c(s->Image);
    c.BrushColour = 9;
    // The right and bottom edges are excluded, so this covers 4 to 11 both ways and includes the
    // point (8, 8) checked below.
    FillRect(c, 4, 4, 12, 12);       // a mark outside the nets: whitened
    FillRect(c, 188, 186, 196, 194); // a mark at the left centre: kept
    DrawNets(*s, c);
    const Picture& p = s->Image;
    // The pen stays three wide after the circles, and later drawing on the same canvas starts with
    // it.
    EXPECT_EQ(c.PenWidth, 3);
    // The centres are (192, 190) and (576, 190) with radius 175, so these points lie on the rims,
    // for example 192 + 175 = 367 and 190 - 175 = 15.
    for (auto [x, y] : {std::pair{367, 190}, {192, 15}, {17, 190}, {192, 365}, {576 + 175, 190}, {576, 365}})
        EXPECT_EQ(p.At(x, y), 0) << x << "," << y; // grey level 0 is the black of this table
    // White must also reach the gap between the nets, at (384, 190), and the strip above the left
    // rim, at (192, 10).
    for (auto [x, y] : {std::pair{1, 1}, {8, 8}, {384, 190}, {769, 384}, {0, 384}, {192, 10}})
        EXPECT_EQ(p.At(x, y), 255) << x << "," << y;
    // Inside the rims nothing is filled: 170 is five pixels short of the radius, and (300, 250) is
    // about 124 from the left centre.
    for (auto [x, y] : {std::pair{192, 190 - 170}, {576 + 170, 190}, {300, 250}})
        EXPECT_EQ(p.At(x, y), kBackground) << x << "," << y;
    EXPECT_EQ(p.At(192, 190), 9);
}

TEST(Legends, HueBoxesForMarkUnit38)
{
    auto s = StateWith({});
    Canvas c(s->Image);
    DrawHueLegend(*s, c);
    const Picture& p = s->Image;
    for (int i = 0; i <= 10; ++i) {
        // Eleven boxes of 8 columns run from 340 to 427, about column 384, midway between the net
        // centres. Their rows go from 8 * 38 = 304 to 10 * 38 - 1 = 379.
        const int left = 340 + 8 * i;
        for (auto [x, y] : {std::pair{left, 304}, {left + 7, 304}, {left, 379}, {left + 7, 379}})
            EXPECT_EQ(p.At(x, y), i) << x << "," << y;
    }
    // One pixel beyond the legend on each of its four sides must be untouched.
    for (auto [x, y] : {std::pair{339, 340}, {428, 340}, {384, 303}, {384, 380}})
        EXPECT_EQ(p.At(x, y), kBackground) << x << "," << y;
}

TEST(Legends, SaturationLinesFromRow380UpToRow304)
{
    EXPECT_EQ(SatLegendRow(38, 0), 380);
    // The 256 levels share 76 rows, counted upwards from 380: level 128 is 128 * 76 / 255, about
    // 38.1, rows higher, which rounds to row 342.
    EXPECT_EQ(SatLegendRow(38, 128), 342);
    EXPECT_EQ(SatLegendRow(38, 255), 304);
    auto s = StateWith({});
    Canvas c(s->Image);
    // The width DrawNets leaves behind. Each line then also covers the row above and the row
    // below, so the legend reaches from row 303 to row 381.
    c.PenWidth = 3;
    DrawSatLegend(*s, c);
    const Picture& p = s->Image;
    EXPECT_EQ(p.At(384, 303), 255);
    EXPECT_EQ(p.At(384, 381), 1); // lines 0 and 1 share row 380; 1 is drawn last
    EXPECT_EQ(p.At(384, 302), kBackground);
    EXPECT_EQ(p.At(384, 382), kBackground);
    // Darker downwards, the same across the legend's width.
    for (int y = 303; y <= 381; ++y) {
        // The top row has no legend row above it: row 302 is background, 200, and the 255 of row
        // 303 would fail the comparison.
        if (y > 303) {
            EXPECT_LE(p.At(384, y), p.At(384, y - 1)) << y;
        }
        for (int x = 340; x <= 427; ++x)
            ASSERT_EQ(p.At(x, y), p.At(384, y)) << x << "," << y;
    }
    // Checked a few columns away from 340 and 427, since the wide pen may spill slightly past the
    // ends of a line.
    EXPECT_EQ(p.At(430, 342), kBackground);
    EXPECT_EQ(p.At(337, 342), kBackground);
}

// The open command on files and templates in a scratch folder.
class OpenCommandTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so folder, state and view start
    // fresh.
    test::ScratchFolder folder;
    std::unique_ptr<NetState> state = NewState();
    test::RecordingView view;

    // The command looks for its templates in ProgramFolder, so each test decides which of them
    // exist. The path ends in a slash.
    void SetUp() override { state->ProgramFolder = folder.Path().string() + "/"; }
    // copy_file throws when the target exists, so neither template may be in the folder when this
    // is called.
    void CopyRealTemplates()
    {
        for (const char* name : {"RBW.bmp", "GRY.bmp"})
            std::filesystem::copy_file(std::string(TARSEL_TEMPLATES_DIR) + "/" + name, folder / name);
    }
};

TEST_F(OpenCommandTest, DrawsAndSavesBothPicturesOnTheTemplates)
{
    CopyRealTemplates();
    test::WriteCdmFile(folder / "run.cdm", test::SyntheticRun());
    ASSERT_TRUE(RunOpenCommand(*state, folder / "run.cdm", view));
    EXPECT_TRUE(view.Messages.empty());
    // The stages appear in the order of the work: loading, hue picture, saturation picture. The
    // texts are compared exactly, with leading spaces and capitals.
    EXPECT_EQ(view.Stages,
              (std::vector<std::string>{" Loading data", " Loading Data", " Drawing Hue File", " Drawing Sat File"}));
    EXPECT_EQ(view.ShownHue, folder / "run_hue.bmp");
    EXPECT_EQ(view.ShownSat, folder / "run_sat.bmp");
    EXPECT_EQ(view.PicturesShown, 2);
    EXPECT_EQ(view.Progress1, 0);
    EXPECT_EQ(view.Progress2, 0);
    for (const char* name : {"run_hue.bmp", "run_sat.bmp"}) {
        const Picture p = DecodeBmp(test::ReadBytes(folder / name), name);
        Picture t;
        ASSERT_TRUE(LoadBmpFile(folder / (std::string(name) == "run_hue.bmp" ? "RBW.bmp" : "GRY.bmp"), t));
        EXPECT_EQ(p.Width, 770);
        EXPECT_EQ(p.Height, 385);
        EXPECT_EQ(p.BitsPerPixel, 8);
        // A saved picture keeps the colour table of the template it was drawn on.
        EXPECT_EQ(p.ColourTable, t.ColourTable);
    }
    // The list is complete, so a leftover temporary file would fail here too.
    EXPECT_EQ(folder.FileNames(),
              (std::vector<std::string>{"GRY.bmp", "RBW.bmp", "run.cdm", "run_hue.bmp", "run_sat.bmp"}));
}

TEST_F(OpenCommandTest, SameFileTwiceGivesTheSameBytesAndWulffDiffers)
{
    CopyRealTemplates();
    test::WriteCdmFile(folder / "run.cdm", test::SyntheticRun());
    std::vector<std::vector<std::uint8_t>> pictures;
    // One state serves all three runs, so equal bytes also show that nothing left by a run, such
    // as the generator's state, leaks into the next. Hue pictures land at 0, 2 and 4, saturation
    // pictures at 1, 3 and 5.
    for (bool wulff : {false, false, true}) {
        view.Wulff = wulff;
        ASSERT_TRUE(RunOpenCommand(*state, folder / "run.cdm", view));
        pictures.push_back(test::ReadBytes(folder / "run_hue.bmp"));
        pictures.push_back(test::ReadBytes(folder / "run_sat.bmp"));
    }
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[3]);
    EXPECT_NE(pictures[0], pictures[4]);
    EXPECT_NE(pictures[1], pictures[5]);
}

TEST_F(OpenCommandTest, MarksInsideTheNetsLieOnTheSamePixelsInBothPictures)
{
    WriteTemplates(folder, 770, 385);
    std::vector<CdmLine> run = test::SyntheticRun();
    // Keeps saturation marks off the background entry 200, as in the plotting test: 783 to 786
    // would round to it.
    for (CdmLine& l : run)
        l.Fitness = l.Fitness % 1001 >= 783 && l.Fitness % 1001 <= 786 ? 782 : l.Fitness % 1001;
    test::WriteCdmFile(folder / "run.cdm", run);
    ASSERT_TRUE(RunOpenCommand(*state, folder / "run.cdm", view));
    const Picture hue = DecodeBmp(test::ReadBytes(folder / "run_hue.bmp"), "hue");
    const Picture sat = DecodeBmp(test::ReadBytes(folder / "run_sat.bmp"), "sat");
    int inside = 0, marked = 0;
    for (const NetFrame& n : state->Nets) {
        for (int y = n.CenterY - n.Radius; y <= n.CenterY + n.Radius; ++y) {
            for (int x = n.CenterX - n.Radius; x <= n.CenterX + n.Radius; ++x) {
                // Three pixels less than the radius keeps the black rim, drawn with the wide pen,
                // out of the comparison.
                const int dx = x - n.CenterX, dy = y - n.CenterY, r = n.Radius - 3;
                if (dx * dx + dy * dy > r * r)
                    continue;
                ++inside;
                const bool h = hue.At(x, y) != kBackground, s = sat.At(x, y) != kBackground;
                ASSERT_EQ(h, s) << x << "," << y;
                marked += h;
            }
        }
    }
    EXPECT_GT(marked, inside / 2);
}

TEST_F(OpenCommandTest, SmallTemplatesDrawNetsAndLegendsWithoutMarks)
{
    WriteTemplates(folder, 770, 120);
    // An empty file is valid input: it loads no entries, and nets and legends are still drawn.
    test::WriteTextFile(folder / "none.cdm", "");
    ASSERT_TRUE(RunOpenCommand(*state, folder / "none.cdm", view));
    test::WriteCdmFile(folder / "some.cdm", test::SyntheticRun());
    ASSERT_TRUE(RunOpenCommand(*state, folder / "some.cdm", view));
    // m = 12 gives h = 0: no marks, so the pictures equal those of no entries.
    EXPECT_EQ(test::ReadBytes(folder / "some_hue.bmp"), test::ReadBytes(folder / "none_hue.bmp"));
    EXPECT_EQ(test::ReadBytes(folder / "some_sat.bmp"), test::ReadBytes(folder / "none_sat.bmp"));
    const Picture p = DecodeBmp(test::ReadBytes(folder / "none_hue.bmp"), "none");
    // In the real hue table black and white are entries 11 and 12, right after the classes 0 to
    // 10.
    EXPECT_EQ(p.At(state->Nets[0].CenterX + state->Nets[0].Radius, state->Nets[0].CenterY), 11); // black rim
    EXPECT_EQ(p.At(state->Nets[0].CenterX, state->Nets[0].CenterY), kBackground);
    EXPECT_EQ(p.At(1, 1), 12);           // white outside
    EXPECT_EQ(p.At(383, 8 * 12 + 1), 5); // legend box of class 5: columns 383 and 384
}

TEST_F(OpenCommandTest, FormatErrorDrawsNothing)
{
    CopyRealTemplates();
    // A good file goes first so that the state holds drawable entries; the failed load after it
    // must not lead to a picture of those.
    test::WriteCdmFile(folder / "good.cdm", test::SyntheticRun());
    ASSERT_TRUE(RunOpenCommand(*state, folder / "good.cdm", view));
    // Clears what the good run recorded, so the counts below belong to the bad file.
    view = test::RecordingView{};
    test::WriteTextFile(folder / "bad.cdm", "1 2 3 4 5 6\r\n1 2 3 4 5 x\r\n1 2 3 4 5 9\r\n");
    EXPECT_FALSE(RunOpenCommand(*state, folder / "bad.cdm", view));
    EXPECT_EQ(view.Messages, std::vector<std::string>{"Format error at line #2"});
    EXPECT_EQ(view.PicturesShown, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad_hue.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder / "bad_sat.bmp"));
}

TEST_F(OpenCommandTest, MissingHueTemplateStopsBeforeTheSaturationPicture)
{
    test::WriteCdmFile(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    // A value that 385 or 120 rows would not give. Finding it unchanged shows that the command
    // stopped before setting the mark unit for a picture.
    state->MarkUnit = 77;
    EXPECT_FALSE(RunOpenCommand(*state, folder / "run.cdm", view));
    // Shown once; GRY.bmp, missing too, was not looked for.
    EXPECT_EQ(view.Messages, std::vector<std::string>{"File RBW.bmp not found."});
    EXPECT_EQ(state->MarkUnit, 77);
    EXPECT_EQ(view.Progress1, 0);
    EXPECT_EQ(view.Progress2, 0);
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"run.cdm"});
}

TEST_F(OpenCommandTest, MissingSaturationTemplateKeepsTheHuePicture)
{
    CopyRealTemplates();
    std::filesystem::remove(folder / "GRY.bmp");
    test::WriteCdmFile(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    // The hue picture is finished and saved before GRY.bmp is looked for, so it remains although
    // the command returns false.
    EXPECT_FALSE(RunOpenCommand(*state, folder / "run.cdm", view));
    EXPECT_EQ(view.Messages, std::vector<std::string>{"File GRY.bmp not found."});
    EXPECT_EQ(view.Progress1, 0);
    EXPECT_EQ(view.Progress2, 0);
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"RBW.bmp", "run.cdm", "run_hue.bmp"}));
}

TEST_F(OpenCommandTest, UnusableTemplatesAreErrorsNamingThemAndWriteNothing)
{
    struct Case {
        const char* name;
        Picture picture; // empty: garbage bytes instead
        const char* reason;
    } cases[] = {
        {"RBW.bmp", {}, "not a bitmap"},
        {"RBW.bmp", MakePicture(770, 385, 8, std::vector<PaletteColour>(10)), "needs at least 11"},
        {"GRY.bmp", MakePicture(770, 385, 4, std::vector<PaletteColour>(16)), "needs at least 256"},
    };
    test::WriteCdmFile(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Removes the hue picture of an earlier case, so that the existence check below speaks for
        // this case alone. Removing a file that is not there is no error.
        std::filesystem::remove(folder / "run_hue.bmp");
        CopyRealTemplates();
        std::filesystem::remove(folder / c.name);
        if (c.picture.Pixels.empty())
            test::WriteTextFile(folder / c.name, "BM this is not a bitmap");
        else
            SaveBmpFile(c.picture, folder / c.name);
        // An unusable template throws, unlike a missing one, which gives a message and false. Any
        // normal return, true or false, therefore counts as a failure.
        try {
            RunOpenCommand(*state, folder / "run.cdm", view);
            ADD_FAILURE() << "drawn on a broken " << c.name;
        } catch (const TarselIPError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(folder / c.name), std::string::npos) << m;
            EXPECT_NE(m.find(c.reason), std::string::npos) << m;
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "run_sat.bmp"));
        // A bad GRY.bmp is met after the hue picture has been saved; a bad RBW.bmp stops the
        // command before any picture.
        EXPECT_EQ(std::filesystem::exists(folder / "run_hue.bmp"), std::string(c.name) == "GRY.bmp");
        // Both must go before the next case, because CopyRealTemplates does not overwrite.
        std::filesystem::remove(folder / "RBW.bmp");
        std::filesystem::remove(folder / "GRY.bmp");
    }
}

TEST_F(OpenCommandTest, UnwritablePictureIsAnErrorAndLeavesNoPartialFile)
{
    CopyRealTemplates();
    test::WriteCdmFile(folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 1}});
    std::filesystem::create_directory(folder.Path() / "run_hue.bmp"); // the name is taken by a folder
    try {
        RunOpenCommand(*state, folder / "run.cdm", view);
        ADD_FAILURE() << "picture written";
    } catch (const TarselIPError& e) {
        EXPECT_NE(std::string(e.what()).find(folder / "run_hue.bmp"), std::string::npos) << e.what();
    }
    // Here run_hue.bmp is the folder made above. No saturation picture follows the failed save,
    // and no temporary file stays beside it.
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"GRY.bmp", "RBW.bmp", "run.cdm", "run_hue.bmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "run_hue.bmp"));
    // A folder that vanished after the load.
    ASSERT_TRUE(LoadCdmFile(*state, folder / "run.cdm", view));
    // DrawHuePicture saves under the name held in the state, so a name inside a folder that does
    // not exist makes the save fail while template and entries are in order.
    state->HueFileName = folder / "gone/run_hue.bmp";
    EXPECT_THROW(DrawHuePicture(*state, view), TarselIPError);
}

} // namespace
