// Helpers shared by the TarselIP tests: a scratch folder per test, CDM files
// written in the fixed-width format Tarsel writes, a view that records what
// the open command tells, and file reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "directional_operations.h"
#include "net_state.h"
#include "palette_canvas.h"

namespace test {

// A fresh empty folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> FileNames() const;

private:
    std::filesystem::path path_;
};

// One line of a CDM result file.
struct CdmLine {
    int Sigma1Azimuth, Sigma1Plunge, Sigma3Azimuth, Sigma3Plunge, PhiTenths, Fitness;
};

// A line as Tarsel writes it: fields of widths 3, 3, 4, 3, 3 and 8.
std::string FormatCdmLine(const CdmLine& line);
// Writes the lines, each ended by CR LF.
void WriteCdmFile(const std::string& path, const std::vector<CdmLine>& lines);
// Writes text as it is.
void WriteTextFile(const std::string& path, const std::string& text);
// The 59400 lines of a run, worst first: axes spread over the hemisphere,
// all eleven stress ratios, fitness rising from 0 (for regression only).
std::vector<CdmLine> SyntheticRun();

std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Records what the open command shows.
class RecordingView : public OpenCommandView {
public:
    bool Wulff = false;
    std::vector<std::string> Stages, Messages;
    int Progress1 = 0, Progress2 = 0, Progress2Max = 0, HighestProgress2 = 0, PicturesShown = 0;
    std::string ShownCdm, ShownHue, ShownSat;

    void SetStage(const std::string& text) override { Stages.push_back(text); }
    void SetProgress1(int position) override { Progress1 = position; }
    void RaiseProgress1() override { ++Progress1; }
    void SetProgress2Max(int maximum) override { Progress2Max = maximum; }
    void SetProgress2(int position) override
    {
        Progress2 = position;
        if (position > HighestProgress2)
            HighestProgress2 = position;
    }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    bool WulffChecked() const override { return Wulff; }
    void ShowFileNames(const std::string& cdm, const std::string& hue, const std::string& sat) override
    {
        ShownCdm = cdm;
        ShownHue = hue;
        ShownSat = sat;
    }
    void ShowPicture(const Picture&) override { ++PicturesShown; }
};

// A table of 256 grey levels (entry i is grey level i).
std::vector<PaletteColour> GreyTable();

} // namespace test
