// The open command on files and templates in a scratch folder: both pictures
// drawn and saved on the templates, the combined picture, the same bytes for
// the same file, and each error stopping where it must and leaving no partial
// file.
#include "open_command.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "bmp_file.h"
#include "common/error.h"
#include "hsv_picture.h"
#include "net_loading.h"
#include "net_pictures.h"
#include "test_support.h"

namespace tarsel::ip {
namespace {

using test::background;
using test::grey_picture;
using test::new_state;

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
    EXPECT_TRUE(shown_as_message(e));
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
    EXPECT_TRUE(shown_as_message(e));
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
    EXPECT_TRUE(shown_as_message(e));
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
        EXPECT_FALSE(shown_as_message(e));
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
    EXPECT_FALSE(shown_as_message(e));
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
