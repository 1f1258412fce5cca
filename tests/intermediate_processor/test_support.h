// Helpers shared by the TarselIP tests: a scratch folder per test, CDM files
// written in the fixed-width format Tarsel writes, a view that records what
// the open command tells, and file reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/cdm_line.h"
#include "common/error.h"
#include "directional_operations.h"
#include "net_state.h"
#include "palette_canvas.h"

namespace tarsel::ip::test {

// A fresh empty folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> file_names() const;

private:
    std::filesystem::path path_;
};

// Writes the lines as Tarsel writes them, each ended by CR LF.
void write_cdm_file(const std::string& path, const std::vector<CdmFields>& lines);
// Writes text as it is.
void write_text_file(const std::string& path, const std::string& text);
// The 59400 lines of a run, worst first: axes spread over the hemisphere,
// all eleven stress ratios, fitness rising from 0 (for regression only).
std::vector<CdmFields> synthetic_run();

std::vector<std::uint8_t> read_bytes(const std::string& path);

// Records what the open command shows.
class RecordingView : public OpenCommandView {
public:
    std::vector<std::string> stages, messages;
    int progress1 = 0, progress2 = 0, progress2_max = 0, highest_progress2 = 0, pictures_shown = 0;
    std::string shown_cdm, shown_hue, shown_sat;

    void set_stage(const std::string& text) override { stages.push_back(text); }
    void set_progress1(int position) override { progress1 = position; }
    void raise_progress1() override { ++progress1; }
    void set_progress2_max(int maximum) override { progress2_max = maximum; }
    void set_progress2(int position) override
    {
        progress2 = position;
        if (position > highest_progress2)
            highest_progress2 = position;
    }
    void show_message(const std::string& text) override { messages.push_back(text); }
    void ShowFileNames(const std::string& cdm, const std::string& hue, const std::string& sat) override
    {
        shown_cdm = cdm;
        shown_hue = hue;
        shown_sat = sat;
    }
    void show_picture(const Picture&) override { ++pictures_shown; }
};

// The Error that work throws, or nothing when it throws none.
template <class Work>
std::optional<Error> error_from(Work&& work)
{
    try {
        std::forward<Work>(work)();
    } catch (const Error& e) {
        return e;
    }
    return std::nullopt;
}

// A table of 256 grey levels (entry i is grey level i).
std::vector<PaletteColour> grey_table();

constexpr std::uint8_t background = 200; // an entry no mark of these tests takes

std::unique_ptr<NetState> new_state();
// A picture of the given size, all entry background, grey colour table.
Picture grey_picture(int width, int height);

// Writes a white template of the given size and depth whose colour table
// runs from black to white in 2^bits_per_pixel grey levels: enough colours
// for the hue picture with 4 bits, for the saturation picture with 8.
void write_template(const std::string& path, int width, int height, int bits_per_pixel);

} // namespace tarsel::ip::test
