#include "plots/figure_files.h"

#include "common/atomic_file.h"
#include "common/error.h"

#include <dlfcn.h>

#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace tarsel::plots {

namespace fs = std::filesystem;

std::optional<Format> format_named(const std::string& word)
{
    if (word == "png")
        return Format::png;
    if (word == "svg")
        return Format::svg;
    if (word == "pdf")
        return Format::pdf;
    return std::nullopt;
}

const char* extension_of(Format format)
{
    switch (format) {
    case Format::png:
        return ".png";
    case Format::svg:
        return ".svg";
    case Format::pdf:
        return ".pdf";
    }
    return "";
}

const char* suffix_of(Figure figure)
{
    switch (figure) {
    case Figure::net:
        return "_net";
    case Figure::poles:
        return "_poles";
    case Figure::mohr:
        return "_mohr";
    case Figure::misfit:
        return "_misfit";
    case Figure::pt:
        return "_pt";
    case Figure::dihedra:
        return "_dihedra";
    }
    return "";
}

std::string figure_path(const std::string& folder, const std::string& data_file, Figure figure, Format format)
{
    const std::string stem = fs::path(data_file).stem().string();
    return (fs::path(folder) / (stem + suffix_of(figure) + extension_of(format))).string();
}

std::string states_figure_path(const std::string& folder, const std::string& data_file, Format format)
{
    const std::string stem = fs::path(data_file).stem().string();
    return (fs::path(folder) / (stem + "_states" + extension_of(format))).string();
}

std::string state_data_name(const std::string& data_file, std::size_t state)
{
    const fs::path p(data_file);
    return p.parent_path()
        .append(p.stem().string() + "_state" + std::to_string(state) + p.extension().string())
        .string();
}

namespace {

// The folders the module may be in: beside the program, and the program's
// library folder. Both from where the program itself lies, never from the
// environment or the working folder.
std::vector<fs::path> module_candidates()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path folder = program.parent_path();
    return {folder / TARSEL_FIGURES_MODULE,
            (folder / TARSEL_FIGURES_MODULE_FOLDER / TARSEL_FIGURES_MODULE).lexically_normal()};
}

// The figures module, loaded once and kept for the life of the program.
const FiguresModule* loaded = nullptr;

// A figure's bytes, or the reason it could not be drawn, passed back from
// the module through the program's own functions.
struct DrawnOutcome {
    std::vector<std::uint8_t> bytes;
    std::string failure;
    bool failed = false, out_of_memory = false;
};

// Nothing may be thrown back into the module: a copy that fails for want
// of memory is noted and told here.
FigureSink sink_into(DrawnOutcome& outcome)
{
    return {&outcome,
            [](void* context, const std::uint8_t* bytes, std::size_t size) {
                auto& o = *static_cast<DrawnOutcome*>(context);
                try {
                    o.bytes.assign(bytes, bytes + size);
                } catch (const std::bad_alloc&) {
                    o.out_of_memory = true;
                }
            },
            [](void* context, const char* reason) {
                auto& o = *static_cast<DrawnOutcome*>(context);
                o.failed = true;
                try {
                    o.failure = reason;
                } catch (const std::bad_alloc&) {
                    o.out_of_memory = true;
                }
            }};
}

std::vector<std::uint8_t> bytes_of(DrawnOutcome& outcome)
{
    if (outcome.out_of_memory)
        throw std::bad_alloc();
    if (outcome.failed)
        throw Error(outcome.failure);
    return std::move(outcome.bytes);
}

// A figure drawn by the loaded module.
std::vector<std::uint8_t> draw_with_module(Figure figure, Format format, const PlotSource& source,
                                           const answer::Answer& answer)
{
    DrawnOutcome outcome;
    loaded->draw(figure, format, source, answer, sink_into(outcome));
    return bytes_of(outcome);
}

std::string hex(std::uint64_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, n >>= 4)
        text[std::size_t(i)] = digits[n & 15];
    return text;
}

// The module's entry, or why the module at path is not this program's. Only
// the interface number is read before it is known to be this build's: an
// older module, whose entry has another name and another layout, is never
// called, nor is the drawing of one whose number differs.
const FiguresModule* entry_of(void* handle, const fs::path& path, std::string& reason)
{
    using Entry = const FiguresModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tarsel_figures_entry"));
    const std::string other = "the figures module " + path.string() + " is not this program's (another build";
    const std::string remedy = "; install Tarsel and its module from one build)";
    if (!entry) {
        reason = other + (::dlsym(handle, "tarsel_figures_module") ? ", older than its interface number" : "") + remedy;
        return nullptr;
    }
    const FiguresModule* module = entry();
    if (!module) {
        reason = other + remedy;
        return nullptr;
    }
    if (module->interface != TARSEL_FIGURES_INTERFACE) {
        reason = other + ": interface " + hex(module->interface) + ", this program's " + hex(TARSEL_FIGURES_INTERFACE) +
                 remedy;
        return nullptr;
    }
    return module;
}

} // namespace

DrawFigure module_drawing()
{
    if (loaded)
        return &draw_with_module;
    std::string reason = std::string("the figures cannot be drawn: their module ") + TARSEL_FIGURES_MODULE +
                         ": not found beside the program nor in its library folder";
    for (const fs::path& candidate : module_candidates()) {
        std::error_code ec;
        if (!fs::exists(candidate, ec))
            continue;
        void* const handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            reason = std::string("the figures cannot be drawn: their module ") + TARSEL_FIGURES_MODULE + ": " +
                     (why ? why : candidate.string() + " cannot be loaded");
            break;
        }
        const FiguresModule* module = entry_of(handle, candidate, reason);
        if (!module) {
            ::dlclose(handle);
            break;
        }
        loaded = module;
        return &draw_with_module;
    }
    throw Error(reason);
}

std::optional<std::string> figures_warning()
{
    const char* line = loaded && loaded->missing_glyphs ? loaded->missing_glyphs() : nullptr;
    if (!line)
        return std::nullopt;
    return std::string(line);
}

void write_figures(const std::string& folder, Format format, const PlotSource& source, const answer::Answer& answer,
                   DrawFigure draw, Existing existing)
{
    for (Figure figure : all_figures) {
        const std::vector<std::uint8_t> bytes = draw(figure, format, source, answer);
        write_file_atomically(figure_path(folder, source.data_file, figure, format), bytes.data(), bytes.size(),
                              existing);
    }
}

void write_states_figure(const std::string& folder, Format format, const PlotSource& source, const StatesFigure& states,
                         Existing existing)
{
    module_drawing();
    if (!loaded->draw_states)
        throw Error("the figures module draws no net of several states");
    DrawnOutcome outcome;
    loaded->draw_states(format, source, states, sink_into(outcome));
    const std::vector<std::uint8_t> bytes = bytes_of(outcome);
    write_file_atomically(states_figure_path(folder, source.data_file, format), bytes.data(), bytes.size(), existing);
}

} // namespace tarsel::plots
