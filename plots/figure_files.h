// The figures' files, named and written without drawing anything here: the
// drawing (answer_plots.h, on cairo and the seventeen libraries it stands
// on) lives in a module of its own, libtarsel_figures, which Tarsel loads
// at its first figure. A run without figures does not load them, which
// spares every start about 3 ms.
#pragma once

#include "common/atomic_file.h"
#include "plots/format.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel {
struct FaultSlipDatum;
}
namespace tarsel::answer {
struct Answer;
}

namespace tarsel::plots {

// "png", "svg" or "pdf"; nothing for any other word.
std::optional<Format> format_named(const std::string& word);
// ".png", ".svg" or ".pdf".
const char* extension_of(Format format);

enum class Figure { net, poles, mohr, misfit, pt, dihedra };
inline constexpr Figure all_figures[] = {Figure::net,    Figure::poles, Figure::mohr,
                                         Figure::misfit, Figure::pt,    Figure::dihedra};

// "_net", "_poles", "_mohr", "_misfit", "_pt", "_dihedra".
const char* suffix_of(Figure figure);
// The file of a figure of a data file in folder: FOLDER/STEM_net.png etc.
std::string figure_path(const std::string& folder, const std::string& data_file, Figure figure, Format format);

struct PlotSource {
    std::string data_file; // its name titles the figures
    int weight_number = 2;
    double misfit_limit = 30.0; // degrees
    std::string label;          // titles the figures instead, when not empty ("DATA, state 1")
    // Looked at between blocks of the drawing (a figure of 32767 data takes
    // up to two seconds): once set, the figure ends by Stopped
    // (common/stop.h). None from the figures module's callers.
    const std::atomic<bool>* stop = nullptr;
};

// The data of several stress states on one net (NAME_states): each state's
// answer on its own data, state 1 first, and the data no state explains.
struct StatesFigure {
    const answer::Answer* states = nullptr;
    std::size_t state_count = 0;
    const FaultSlipDatum* not_explained = nullptr;
    std::size_t not_explained_count = 0;
};

// The file of the states' net of a data file in folder: FOLDER/STEM_states.png.
std::string states_figure_path(const std::string& folder, const std::string& data_file, Format format);
// The name a state's figures are made from: DATA's stem and _stateK
// (state 1 of mele.fdt: mele_state1.fdt), so that they sort beside the
// figures of all the data.
std::string state_data_name(const std::string& data_file, std::size_t state);

// The bytes of a figure's file (answer_plots.h: draw_figure). Throws Error
// when cairo fails.
using DrawFigure = std::vector<std::uint8_t> (*)(Figure figure, Format format, const PlotSource& source,
                                                 const answer::Answer& answer);

// What the module's drawing gives a figure to: its bytes, or the reason it
// could not be drawn, each through the caller's own function. No memory and
// no exception passes between the module and the program, whose C++
// libraries may be two different copies (the program carries its own).
struct FigureSink {
    void* context;
    void (*append)(void* context, const std::uint8_t* bytes, std::size_t size);
    void (*fail)(void* context, const char* reason);
};
using DrawFigureInto = void (*)(Figure figure, Format format, const PlotSource& source, const answer::Answer& answer,
                                const FigureSink& sink) noexcept;
using DrawStatesInto = void (*)(Format format, const PlotSource& source, const StatesFigure& states,
                                const FigureSink& sink) noexcept;
// What the figures module gives, from its one exported function
// "tarsel_figures_entry". Its first field is the interface number of the
// build (TARSEL_FIGURES_INTERFACE, a hash of the headers whose layouts
// cross between the two), and stays first in every build to come: the
// program reads it, and nothing else, before it trusts the rest to be laid
// out as its own. A module older than the number exports only
// "tarsel_figures_module", which the program never calls.
struct FiguresModule {
    std::uint64_t interface;
    DrawFigureInto draw;
    // The line that tells which characters the module's fonts lack, once
    // a run (drawing.h: missing_glyphs_warning); null when there is none.
    const char* (*missing_glyphs)() noexcept;
    DrawStatesInto draw_states;
};
// The figures module's drawing, loaded at the first call from beside the
// program (a build) or from the program's library folder (an install), and
// kept. Throws Error when it cannot be loaded or is of another build.
DrawFigure module_drawing();
// The module's warning that its fonts lack characters the figures drew, the
// first time there is one; nothing before the module is loaded, afterwards,
// or when every character had its glyph.
std::optional<std::string> figures_warning();

// Every figure into folder (which must exist), each whole or not at all, in
// the order of all_figures. Throws Error naming the file that could not be
// written; with Existing::keep, TargetExists for the first figure that a
// file stands in the place of when it is put there (those before it stay).
void write_figures(const std::string& folder, Format format, const PlotSource& source, const answer::Answer& answer,
                   DrawFigure draw, Existing existing = Existing::replace);

// The states' net drawn by the figures module (loaded as module_drawing
// loads it) into its file in folder, whole or not at all. Throws as
// write_figures does.
void write_states_figure(const std::string& folder, Format format, const PlotSource& source, const StatesFigure& states,
                         Existing existing = Existing::replace);

} // namespace tarsel::plots
