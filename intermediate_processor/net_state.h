// What the picture window holds between commands: the loaded CDM entries, the
// fitness extremes, the file names, the net geometry of the last picture and
// the picture itself; and the interface through which the open command tells
// its stages, progress and messages to whoever runs it (the window, or the
// batch mode). Nothing here draws on a screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "palette_canvas.h"

namespace tarsel::ip {

// Room of the entry table: one more than ever needed for the 59400 lines the
// main processor writes.
// Compatibility: the table always held 60000 lines; Tarsel writes 59400.
constexpr std::uint32_t entry_table_size = 60000;

// One line of a CDM result file. Angles in degrees; PhiTenths is the stress
// ratio in tenths (the colour entry of the hue picture); Fitness drives the
// saturation picture.
struct CdmEntry {
    float Sigma1Azimuth = 0;
    float Sigma1Plunge = 0;
    float Sigma3Azimuth = 0;
    float Sigma3Plunge = 0;
    std::uint8_t PhiTenths = 0;
    std::uint32_t Fitness = 0;
};

// A pixel position on the picture.
struct PixelPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// One net circle: its centre and radius in pixels, and Radius * sqrt(2)
// rounded to a whole number (the radius of the equal-area projection of the
// whole hemisphere), held as float32.
struct NetFrame {
    std::int32_t CenterX = 0, CenterY = 0;
    std::int16_t Radius = 0;
    float AreaRadius = 0;
};

// The uniform generator whose sequence fixes where every mark falls: the state
// becomes state * 134775813 + 1 modulo 2^32, and a draw gives state / 2^32.
// Compatibility: every mark's pixel rests on this generator and its constants.
struct RandomGenerator {
    std::uint32_t state = 0;
    double draw()
    {
        state = state * 134775813u + 1u;
        return state / 4294967296.0;
    }
};

struct NetState {
    // Entry k of the file (k from 1) is Entries[k - 1]. The table is never
    // cleared: a load overwrites the entries of its own lines only.
    std::array<CdmEntry, entry_table_size> Entries{};
    std::uint32_t EntryCount = 0;
    std::uint32_t MinFitness = 0;
    std::uint32_t MaxFitness = 0;
    std::string CdmFileName, HueFileName, SatFileName;
    std::string HsvFileName; // the combined picture, NAME_hsv.png

    // Folder of the template bitmaps RBW.bmp and GRY.bmp (the program's folder).
    std::string ProgramFolder;

    // Geometry of the last picture: MarkUnit is its height / 10; Nets[0] is the
    // left net (sigma1 axes), Nets[1] the right one (sigma3 axes).
    std::uint8_t MarkUnit = 0;
    std::array<NetFrame, 2> Nets{};
    RandomGenerator random;
    Picture image; // the last picture drawn
};

// Receiver of what the open command shows. The window maps these to its
// panel, progress bars, message box and image; the batch mode prints messages.
class OpenCommandView {
public:
    virtual ~OpenCommandView() = default;
    virtual void set_stage(const std::string& text) = 0; // caption of the stage panel
    virtual void set_progress1(int position) = 0;        // picture stage bar, 0 to 2
    virtual void raise_progress1() = 0;                  // picture stage bar one up
    virtual void set_progress2_max(int maximum) = 0;     // entry bar
    virtual void set_progress2(int position) = 0;
    // A message in a box with OK that does not end the command ("Zero divide").
    virtual void show_message(const std::string& text) = 0;
    // The three names of a successful load, before any picture is drawn.
    virtual void ShowFileNames(const std::string& cdm, const std::string& hue, const std::string& sat) = 0;
    // A picture is drawn and about to be saved.
    virtual void show_picture(const Picture& picture) = 0;
    // The three pictures of a load once all are saved: hue, saturation and
    // the two combined; a view that offers a choice among them keeps them.
    virtual void keep_pictures(const Picture& /*hue*/, const Picture& /*sat*/, const RgbPicture& /*combined*/) {}
};

// A view that shows nothing, for a run without a window; its users
// override what they keep or tell.
class QuietView : public OpenCommandView {
public:
    void set_stage(const std::string&) override {}
    void set_progress1(int) override {}
    void raise_progress1() override {}
    void set_progress2_max(int) override {}
    void set_progress2(int) override {}
    void show_message(const std::string&) override {}
    void ShowFileNames(const std::string&, const std::string&, const std::string&) override {}
    void show_picture(const Picture&) override {}
};

} // namespace tarsel::ip
