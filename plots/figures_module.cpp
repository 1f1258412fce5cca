// The figures module, libtarsel_figures: the drawing of an answer's figures
// with cairo, loaded by Tarsel at its first figure (figure_files.h). Its one
// exported function gives the drawing; everything else it holds stays
// inside it.
#include "plots/answer_plots.h"

#include "answer/answer.h"
#include "common/error.h"

#include <exception>
#include <new>
#include <string>

namespace {

using namespace tarsel::plots;

// The bytes draw() makes given to the sink; everything thrown stays here:
// the program is told the reason in words.
template <class Draw>
void drawn_into(const FigureSink& sink, const Draw& draw) noexcept
{
    try {
        const std::vector<std::uint8_t> bytes = draw();
        sink.append(sink.context, bytes.data(), bytes.size());
    } catch (const tarsel::Error& error) {
        sink.fail(sink.context, error.message.c_str());
    } catch (const std::bad_alloc&) {
        sink.fail(sink.context, "not enough memory to draw it");
    } catch (const std::exception& error) {
        sink.fail(sink.context, error.what());
    } catch (...) {
        sink.fail(sink.context, "it could not be drawn");
    }
}

void draw_into(Figure figure, Format format, const PlotSource& source, const tarsel::answer::Answer& answer,
               const FigureSink& sink) noexcept
{
    drawn_into(sink, [&] { return draw_figure(figure, format, source, answer); });
}

void draw_states_into(Format format, const PlotSource& source, const StatesFigure& states,
                      const FigureSink& sink) noexcept
{
    drawn_into(sink, [&] { return draw_states_figure(format, source, states); });
}

// The missing characters' line, kept here for the program to copy.
const char* missing_glyphs() noexcept
{
    static std::string line;
    try {
        line = missing_glyphs_warning("the figures");
    } catch (...) {
        return nullptr;
    }
    return line.empty() ? nullptr : line.c_str();
}

const FiguresModule module{TARSEL_FIGURES_INTERFACE, &draw_into, &missing_glyphs, &draw_states_into};

} // namespace

extern "C" __attribute__((visibility("default"))) const tarsel::plots::FiguresModule* tarsel_figures_entry()
{
    return &module;
}
