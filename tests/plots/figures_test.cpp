// The figures of an answer to data made from a known stress state: read
// back, their marks lie where the known state puts them. The same answer
// draws the same bytes again, in every format.
#include "plots/answer_plots.h"

#include "answer/regime.h"
#include "common/error.h"
#include "common/stop.h"
#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>

namespace tarsel::plots {
namespace {

using geometry::Vector;

// A PNG's pixels, looked up at a figure's points.
class PngPixels {
public:
    explicit PngPixels(const std::vector<std::uint8_t>& bytes)
    {
        Reader reader{&bytes, 0};
        surface_ = cairo_image_surface_create_from_png_stream(read, &reader);
    }
    ~PngPixels() { cairo_surface_destroy(surface_); }
    PngPixels(const PngPixels&) = delete;
    PngPixels& operator=(const PngPixels&) = delete;

    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // The pixel holding the figure's point p.
    Colour at(Point p) const
    {
        const int x = int(std::floor(p.x * png_pixels_per_point)), y = int(std::floor(p.y * png_pixels_per_point));
        const unsigned char* row = cairo_image_surface_get_data(surface_) +
                                   std::size_t(y) * std::size_t(cairo_image_surface_get_stride(surface_));
        std::uint32_t v;
        std::memcpy(&v, row + std::size_t(x) * 4, 4);
        return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
    }

private:
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at;
    };
    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length)
    {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size())
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    }
    cairo_surface_t* surface_ = nullptr;
};

// The largest difference of a channel.
double difference(Colour a, Colour b)
{
    return std::max({std::fabs(a.red - b.red), std::fabs(a.green - b.green), std::fabs(a.blue - b.blue)});
}

::testing::AssertionResult near_colour(Colour got, Colour expected, double tolerance)
{
    if (difference(got, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << got.red << ", " << got.green << ", " << got.blue
                                         << ") where (" << expected.red << ", " << expected.green << ", "
                                         << expected.blue << ") was expected";
}

// Sixty faults slipping exactly as a known state makes them, inverted and
// answered: the refined state lies within a degree or two of the known one.
class Figures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        known_ = answer::testing::state_from(40.0, 70.0, 250.0, 15.0, 0.3);
        answer::SyntheticData options;
        options.count = 60;
        options.seed = 5;
        inverted_ = answer::testing::invert(answer::synthetic_data_text(known_, options), 2).release();
        answer::Options answer_options;
        answer_options.resamples = 100;
        answer_ = new answer::Answer(answer::answer_question(inverted_->inversion(), answer_options));
    }
    static void TearDownTestSuite()
    {
        delete answer_;
        delete inverted_;
    }
    static answer::StressState known_;
    static answer::testing::Inverted* inverted_;
    static answer::Answer* answer_;
    const PlotSource source{"/somewhere/site_7.fdt", 2, 30.0, ""};
};
answer::StressState Figures::known_;
answer::testing::Inverted* Figures::inverted_ = nullptr;
answer::Answer* Figures::answer_ = nullptr;

TEST_F(Figures, TheNetPutsTheAxesAtTheKnownStatesAxesAndShmaxArrowsOnTheRim)
{
    ASSERT_LT(geometry::angle_between_lines(answer_->best.state.sigma1, known_.sigma1), 2.0);
    const PngPixels png(draw_figure(Figure::net, Format::png, source, *answer_));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), int(std::lround(size_of(Figure::net).width * png_pixels_per_point)));
    const Net net = figure_net();
    // Each symbol's fill at the known axis's place on the net.
    const Vector axes[3] = {known_.sigma1, known_.sigma2, known_.sigma3};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near_colour(png.at(net.at(axes[i])), sigma_colours[i], 0.1)) << "sigma" << i + 1;
    // The SHmax arrows: black just outside the circle at both ends of the
    // known state's SHmax, nothing a quarter turn away.
    const std::optional<double> shmax = answer::shmax_azimuth(answer::reduced_tensor(known_));
    ASSERT_TRUE(shmax);
    for (double a : {*shmax, *shmax + 180.0, *shmax + 90.0}) {
        const double t = a * M_PI / 180.0;
        const Colour c = png.at(net.on_page({1.1 * std::sin(t), 1.1 * std::cos(t)}));
        if (a == *shmax + 90.0)
            EXPECT_TRUE(near_colour(c, white, 0.02)) << a;
        else
            EXPECT_TRUE(near_colour(c, black, 0.25)) << a;
    }
    // The net's circle, due east.
    EXPECT_TRUE(near_colour(png.at({net.centre.x + net.radius, net.centre.y}), black, 0.3));
}

TEST_F(Figures, TheMohrDiagramPutsEachDatumAtItsStressesUnderTheKnownState)
{
    const PngPixels png(draw_figure(Figure::mohr, Format::png, source, *answer_));
    ASSERT_TRUE(png.ok());
    // The outer circle's top, and the sigma1-sigma2 circle's.
    const double phi = answer_->best.state.phi;
    EXPECT_TRUE(near_colour(png.at(mohr_point(0.5, 0.5)), black, 0.3));
    EXPECT_TRUE(near_colour(png.at(mohr_point((1.0 + phi) / 2.0, (1.0 - phi) / 2.0)), black, 0.3));
    // Every datum fits almost exactly: its dot, in the colour of a misfit
    // near 0, where the known tensor puts its normal and shear stress.
    const geometry::Matrix t = answer::reduced_tensor(known_);
    for (const answer::DatumAnswer& d : answer_->data) {
        const Vector n = answer::plane_slip_of(d.datum).normal;
        const Vector traction = t * n;
        const double normal = geometry::dot(n, traction);
        const double shear = geometry::length(traction - normal * n);
        EXPECT_TRUE(near_colour(png.at(mohr_point(normal, shear)), misfit_colour(d.fit.misfit), 0.12))
            << "line " << d.datum.line;
        EXPECT_LT(d.fit.misfit, 5.0);
    }
}

TEST_F(Figures, ThePolesCarryTheirArrows)
{
    const PngPixels png(draw_figure(Figure::poles, Format::png, source, *answer_));
    ASSERT_TRUE(png.ok());
    const Net net = figure_net();
    for (const answer::DatumAnswer& d : answer_->data) {
        const Colour c = png.at(net.at(answer::plane_slip_of(d.datum).normal));
        // An arrow's colour, not the white ground.
        EXPECT_GT(difference(c, white), 0.3) << "line " << d.datum.line;
    }
}

TEST_F(Figures, TheHistogramsBarsReachTheirClassesCounts)
{
    // Six data of misfit 5 degrees and three of 45: bars of 6 and 3.
    answer::Answer a = *answer_;
    a.data.resize(9);
    for (std::size_t j = 0; j < 9; ++j) {
        a.data[j].fit.misfit = j < 6 ? 5.0 : 45.0;
        a.data[j].beyond_limit = j >= 6;
    }
    const PngPixels png(draw_figure(Figure::misfit, Format::png, source, a));
    ASSERT_TRUE(png.ok());
    const double top = histogram_top(6);
    EXPECT_EQ(top, 6.0);
    EXPECT_TRUE(near_colour(png.at(histogram_point(5.0, 5.5, top)), misfit_colour(5.0), 0.02));
    EXPECT_TRUE(near_colour(png.at(histogram_point(45.0, 2.5, top)), misfit_colour(45.0), 0.02));
    EXPECT_TRUE(near_colour(png.at(histogram_point(45.0, 3.5, top)), white, 0.02));
    EXPECT_TRUE(near_colour(png.at(histogram_point(15.0, 1.0, top)), white, 0.02));
}

// Whether a pixel within one of the figure's point p has about colour c.
bool near_somewhere(const PngPixels& png, Point p, Colour c, double tolerance)
{
    const double pixel = 1.0 / png_pixels_per_point;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (difference(png.at({p.x + dx * pixel, p.y + dy * pixel}), c) <= tolerance)
                return true;
    return false;
}

// Each fault's P axis a red dot, its T axis a blue ring, where the
// kinematics put them.
TEST_F(Figures, ThePtFigureMarksEachFaultsAxes)
{
    const PngPixels png(draw_figure(Figure::pt, Format::png, source, *answer_));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.height(), int(std::lround(size_of(Figure::pt).height * png_pixels_per_point)));
    const Net net = figure_net();
    int red = 0, blue = 0;
    for (const answer::DatumAnswer& d : answer_->data) {
        const Vector n = -answer::plane_slip_of(d.datum).normal, u = answer::plane_slip_of(d.datum).slip;
        red += near_somewhere(png, net.at(n - u), sigma_colours[0], 0.15);
        const Point t = net.at(n + u);
        blue += near_somewhere(png, {t.x + 1.5, t.y}, sigma_colours[2], 0.3) ||
                near_somewhere(png, {t.x - 1.5, t.y}, sigma_colours[2], 0.3);
    }
    // A few may lie under another's mark or a Bingham axis.
    EXPECT_GE(red, int(answer_->data.size()) - 4);
    EXPECT_GE(blue, int(answer_->data.size()) - 4);
}

// Going out from the known sigma1 in any direction, the outline of the
// lines all the faults compress (red) comes before that of the lines none
// compresses (blue); from sigma3 the other way round. (Of all sixty faults
// the regions shrink to a few degrees, under the axes' symbols.)
TEST_F(Figures, TheDihedraFigureOutlinesTheRegionsAboutTheKnownAxes)
{
    // Eight faults leave wide regions; no clouds about the axes.
    answer::Answer a = *answer_;
    a.data.resize(8);
    a.resampled.clear();
    const PngPixels png(draw_figure(Figure::dihedra, Format::png, source, a));
    ASSERT_TRUE(png.ok());
    const Net net = figure_net();
    const auto first_outline = [&](Vector axis, double angle) {
        const Point from = net.at(axis);
        for (double r = 7.0; r < 120.0; r += 1.0 / png_pixels_per_point) {
            const Point p{from.x + r * std::cos(angle), from.y + r * std::sin(angle)};
            if (std::hypot(p.x - net.centre.x, p.y - net.centre.y) > net.radius - 2.0)
                return -1;
            if (difference(png.at(p), sigma_colours[0]) < 0.2)
                return 0;
            if (difference(png.at(p), sigma_colours[2]) < 0.2)
                return 2;
        }
        return -1;
    };
    int found = 0;
    for (int k = 0; k < 8; ++k) {
        const double angle = k * M_PI / 4.0;
        const int around1 = first_outline(known_.sigma1, angle), around3 = first_outline(known_.sigma3, angle);
        EXPECT_NE(around1, 2) << "sigma1, direction " << k;
        EXPECT_NE(around3, 0) << "sigma3, direction " << k;
        found += (around1 == 0) + (around3 == 2);
    }
    // Most rays meet their outline inside the net.
    EXPECT_GE(found, 10);
}

TEST(HistogramAxis, StepsOfOneTwoOrFiveTimesAPowerOfTenAtMostSixTicks)
{
    const std::pair<int, double> cases[] = {{0, 1.0},  {1, 1.0},   {6, 1.0},   {7, 2.0},   {12, 2.0},       {13, 5.0},
                                            {30, 5.0}, {31, 10.0}, {60, 10.0}, {61, 20.0}, {32767, 10000.0}};
    for (const auto& [most, step] : cases) {
        EXPECT_EQ(histogram_step(most), step) << most;
        EXPECT_GE(histogram_top(most), most);
        EXPECT_LE(histogram_top(most) / step, 6.0) << most;
    }
}

TEST_F(Figures, TheSameAnswerDrawsTheSameBytesInEveryFormat)
{
    for (Figure figure : all_figures)
        for (Format format : {Format::png, Format::svg, Format::pdf}) {
            const std::vector<std::uint8_t> a = draw_figure(figure, format, source, *answer_);
            const std::vector<std::uint8_t> b = draw_figure(figure, format, source, *answer_);
            EXPECT_FALSE(a.empty());
            EXPECT_TRUE(a == b) << suffix_of(figure) << extension_of(format);
        }
    const std::vector<std::uint8_t> pdf = draw_figure(Figure::net, Format::pdf, source, *answer_);
    const std::string text(pdf.begin(), pdf.end());
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    EXPECT_NE(text.find("/CreationDate (20000101000000"), std::string::npos);
    const std::vector<std::uint8_t> svg = draw_figure(Figure::mohr, Format::svg, source, *answer_);
    EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);
}

// A stop asked: before a figure of 32767 data, it ends at once; while it
// is drawn (up to two seconds), within a second; the states' net alike.
TEST_F(Figures, AStopEndsTheDrawingOfALargeFigure)
{
#ifdef TARSEL_SANITIZED
    constexpr std::chrono::seconds bound{10};
#else
    constexpr std::chrono::seconds bound{1};
#endif
    using Clock = std::chrono::steady_clock;
    answer::Answer large = *answer_;
    large.data.clear();
    while (large.data.size() < 32767)
        large.data.push_back(answer_->data[large.data.size() % answer_->data.size()]);
    std::atomic<bool> stop{false};
    PlotSource stopped = source;
    stopped.stop = &stop;
    const StatesFigure states{&large, 1, nullptr, 0};
    struct Case {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"net", [&] { draw_figure(Figure::net, Format::pdf, stopped, large); }},
        {"poles", [&] { draw_figure(Figure::poles, Format::pdf, stopped, large); }},
        {"mohr", [&] { draw_figure(Figure::mohr, Format::pdf, stopped, large); }},
        {"pt", [&] { draw_figure(Figure::pt, Format::pdf, stopped, large); }},
        {"states", [&] { draw_states_figure(Format::pdf, stopped, states); }},
    };
    for (const Case& c : cases) {
        stop = true;
        Clock::time_point start = Clock::now();
        EXPECT_THROW(c.draw(), Stopped) << c.name;
        EXPECT_LT(Clock::now() - start, bound) << c.name;
        stop = false;
        std::future<void> drawing = std::async(std::launch::async, c.draw);
        ASSERT_EQ(drawing.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout)
            << c.name << " was drawn before it could be stopped: the fixture no longer shows the flag";
        start = Clock::now();
        stop = true;
        EXPECT_THROW(drawing.get(), Stopped) << c.name;
        EXPECT_LT(Clock::now() - start, bound) << c.name;
    }
}

TEST_F(Figures, AllSixFilesOrAnErrorNamingTheOneThatCouldNotBeWritten)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarsel_figures_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    write_figures(folder.string(), Format::svg, source, *answer_, &draw_figure);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"site_7_dihedra.svg", "site_7_misfit.svg", "site_7_mohr.svg",
                                               "site_7_net.svg", "site_7_poles.svg", "site_7_pt.svg"}));

    // A folder that is a file: the first figure's name in one line, nothing
    // written beside it.
    const std::string not_a_folder = (folder / "site_7_net.svg").string();
    try {
        write_figures(not_a_folder, Format::png, source, *answer_, &draw_figure);
        ADD_FAILURE() << "written into a file";
    } catch (const Error& e) {
        EXPECT_NE(e.message.find(not_a_folder + "/site_7_net.png"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find('\n'), std::string::npos);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 6);
    std::filesystem::remove_all(folder);
}

// A million resamples drew three million dots, SVGs of 743 MB: the clouds
// draw every k-th resample, at most cloud_points of them, and all of the
// default 1000. An answer of 100003 resamples draws exactly the figures of
// the answer that holds only every 51st of them.
TEST_F(Figures, TheCloudsDrawAFixedShareOfManyResamples)
{
    const std::pair<std::size_t, std::size_t> strides[] = {{0, 1},    {1000, 1},    {2000, 1},
                                                           {2001, 2}, {100003, 51}, {1000000, 500}};
    for (const auto& [resamples, stride] : strides)
        EXPECT_EQ(cloud_stride(resamples), stride) << resamples;
    answer::Answer many = *answer_;
    answer::Answer thinned = *answer_;
    many.resampled.clear();
    thinned.resampled.clear();
    for (std::size_t r = 0; r < 100003; ++r) {
        // Every resample its own, so a dot left out or added shows.
        answer::StressState s = answer_->resampled[r % answer_->resampled.size()];
        const double turn = 1e-5 * double(r);
        s.sigma1 = geometry::unit(s.sigma1 + Vector{turn, 0.0, 0.0});
        many.resampled.push_back(s);
        if (r % 51 == 0)
            thinned.resampled.push_back(s);
    }
    ASSERT_EQ(thinned.resampled.size(), 1961u);
    for (Figure figure : {Figure::net, Figure::poles}) {
        const std::vector<std::uint8_t> svg = draw_figure(figure, Format::svg, source, many);
        EXPECT_TRUE(svg == draw_figure(figure, Format::svg, source, thinned)) << suffix_of(figure);
        EXPECT_LT(svg.size(), 3'000'000u) << suffix_of(figure);
    }
}

// A data file's name is bytes: one in Latin-1, not UTF-8, titles the
// figures as its Latin-1 characters (cairo refused the whole figure), and
// what is neither is shown as escapes, never dropped.
TEST(DrawableText, UTF8AsItIsOtherBytesAsLatin1OrEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"site_7.fdt", "site_7.fdt"},
        {"d\u00e9p\u00f4t \u03c31 \u2265 \U0001F600", "d\u00e9p\u00f4t \u03c31 \u2265 \U0001F600"},
        {"d\xe9p\xf4t.fdt", "d\u00e9p\u00f4t.fdt"},
        {"\xff\xa0", "\u00ff\u00a0"},
        {"a\x85"
         "b",
         "a\\x85b"},
        {"tab\there\n", "tab\\x09here\\x0A"},
        {"\xc0\xaf", "\u00c0\u00af"},                  // an overlong '/'
        {"\xed\xa0\x80", "\u00ed\u00a0\\x80"},         // a surrogate, not a character
        {"\xe2\x82", "\u00e2\\x82"},                   // a sequence cut short
        {"\xf4\x90\x80\x80", "\u00f4\\x90\\x80\\x80"}, // beyond U+10FFFF
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(drawable_text(bytes), shown) << bytes;
}

TEST_F(Figures, ALatin1FileNameTitlesTheFiguresInItsCharacters)
{
    const PlotSource latin1{"/somewhere/d\xe9p\xf4t.fdt", 2, 30.0, ""};
    const PlotSource utf8{"/somewhere/d\u00e9p\u00f4t.fdt", 2, 30.0, ""};
    for (Figure figure : all_figures)
        for (Format format : {Format::png, Format::svg, Format::pdf}) {
            std::vector<std::uint8_t> drawn;
            try {
                drawn = draw_figure(figure, format, latin1, *answer_);
            } catch (const Error& e) {
                ADD_FAILURE() << e.message;
            }
            EXPECT_TRUE(drawn == draw_figure(figure, format, utf8, *answer_))
                << suffix_of(figure) << extension_of(format);
        }
}

// A character the font has no glyph for is drawn as a box; the characters
// so found are told once, a few by name. The figures' own text has them all
// in DejaVu Sans, which the machine must have for this test; characters of
// a private use plane have a glyph in hardly any font.
TEST(MissingGlyphs, ToldOnceWithTheFirstFewNamed)
{
    Drawing drawing(Format::png, 100.0, 50.0);
    text(drawing.cr(), {5.0, 20.0}, "\u03c31 \u03c32 \u03c33 \u03a6 30\u00b0 \u2265 \u00d7 d\xe9p\xf4t", 9.0);
    EXPECT_EQ(missing_glyphs_warning("the figures"), "") << "is DejaVu Sans installed?";
    std::string unusual;
    for (char32_t c = 0xF0000; c < 0xF000A; ++c) {
        unusual += char(0xF3);
        unusual += char(0xB0);
        unusual += char(0x80);
        unusual += char(0x80 + (c - 0xF0000));
    }
    text(drawing.cr(), {5.0, 40.0}, "a" + unusual + unusual, 9.0, 0.0, false, true);
    EXPECT_EQ(missing_glyphs_warning("the figures"),
              "warning: the fonts found have no glyph for \U000F0000 (U+F0000), \U000F0001 (U+F0001), \U000F0002 "
              "(U+F0002), \U000F0003 (U+F0003), \U000F0004 (U+F0004), \U000F0005 (U+F0005), \U000F0006 (U+F0006), "
              "\U000F0007 (U+F0007) and 2 more: the figures show boxes in their place (install fonts-dejavu-core)");
    text(drawing.cr(), {5.0, 40.0}, "\U000F0010", 9.0);
    EXPECT_EQ(missing_glyphs_warning("the figures"), "");
    EXPECT_FALSE(drawing.finish().empty());
}

TEST(Formats, NamedByTheirWordOnly)
{
    EXPECT_EQ(format_named("png"), Format::png);
    EXPECT_EQ(format_named("svg"), Format::svg);
    EXPECT_EQ(format_named("pdf"), Format::pdf);
    for (const char* word : {"", "PNG", "jpg", "png "})
        EXPECT_FALSE(format_named(word)) << word;
    EXPECT_EQ(figure_path("out", "data/site.fdt", Figure::mohr, Format::pdf), "out/site_mohr.pdf");
}

} // namespace
} // namespace tarsel::plots
