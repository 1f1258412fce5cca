#include "plots/figure_files.h"

#include "answer/answer.h"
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
    }
    return "";
}

std::string figure_path(const std::string& folder, const std::string& data_file, Figure figure, Format format)
{
    const std::string stem = fs::path(data_file).stem().string();
    return (fs::path(folder) / (stem + suffix_of(figure) + extension_of(format))).string();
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

// A figure drawn by the loaded module, its bytes or its failure passed back
// through the program's own functions.
std::vector<std::uint8_t> draw_with_module(Figure figure, Format format, const PlotSource& source,
                                           const answer::Answer& answer)
{
    // Nothing may be thrown back into the module: a copy that fails for
    // want of memory is noted and told here.
    struct Outcome {
        std::vector<std::uint8_t> bytes;
        std::string failure;
        bool failed = false, out_of_memory = false;
    } outcome;
    const FigureSink sink{&outcome,
                          [](void* context, const std::uint8_t* bytes, std::size_t size) {
                              auto& o = *static_cast<Outcome*>(context);
                              try {
                                  o.bytes.assign(bytes, bytes + size);
                              } catch (const std::bad_alloc&) {
                                  o.out_of_memory = true;
                              }
                          },
                          [](void* context, const char* reason) {
                              auto& o = *static_cast<Outcome*>(context);
                              o.failed = true;
                              try {
                                  o.failure = reason;
                              } catch (const std::bad_alloc&) {
                                  o.out_of_memory = true;
                              }
                          }};
    loaded->draw(figure, format, source, answer, sink);
    if (outcome.out_of_memory)
        throw std::bad_alloc();
    if (outcome.failed)
        throw Error(outcome.failure);
    return std::move(outcome.bytes);
}

} // namespace

DrawFigure module_drawing()
{
    if (loaded)
        return &draw_with_module;
    std::string reason = "not found beside the program nor in its library folder";
    for (const fs::path& candidate : module_candidates()) {
        std::error_code ec;
        if (!fs::exists(candidate, ec))
            continue;
        void* const handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            reason = why ? why : candidate.string() + " cannot be loaded";
            break;
        }
        using Entry = const FiguresModule* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tarsel_figures_module"));
        const FiguresModule* module = entry ? entry() : nullptr;
        if (!module || module->answer_size != sizeof(answer::Answer) || module->source_size != sizeof(PlotSource)) {
            reason = candidate.string() + " is not this program's";
            break;
        }
        loaded = module;
        return &draw_with_module;
    }
    throw Error(std::string("the figures cannot be drawn: their module ") + TARSEL_FIGURES_MODULE + ": " + reason);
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

} // namespace tarsel::plots
