// Figures modules that are not the program's own, for the tests of its
// guards, one a build:
//
// - TARSEL_OLD_FIGURES: an older build's, from before the interface number.
//   It exports only tarsel_figures_module, whose struct the sizes of this
//   build's Answer and PlotSource open, as an old module of the same
//   layouts would, but whose drawing has the old signature. Called through
//   the program's, it would misread its arguments: it ends the program, so
//   any call shows.
// - TARSEL_OTHER_INTERFACE: this build's form with another interface
//   number; its drawing, too, ends the program if called.
// - TARSEL_FAILING_FIGURES: this build's, whose drawing fails, as cairo may,
//   and says why.
#include "plots/figure_files.h"

#include "answer/answer.h"

#include <cstdlib>

namespace {

using namespace tarsel::plots;

#if defined(TARSEL_OLD_FIGURES)

std::vector<std::uint8_t> old_draw(Figure, Format, const PlotSource&, const tarsel::answer::Answer&)
{
    std::abort();
}

struct OldFiguresModule {
    std::size_t answer_size, source_size;
    DrawFigure draw;
};

} // namespace

extern "C" __attribute__((visibility("default"))) const OldFiguresModule* tarsel_figures_module()
{
    static const OldFiguresModule old{sizeof(tarsel::answer::Answer), sizeof(PlotSource), &old_draw};
    return &old;
}

#else

#if defined(TARSEL_FAILING_FIGURES)
void draw(Figure, Format, const PlotSource&, const tarsel::answer::Answer&, const FigureSink& sink) noexcept
{
    sink.fail(sink.context, "the drawing surface could not be made (out of memory)");
}
constexpr std::uint64_t interface = TARSEL_FIGURES_INTERFACE;
#elif defined(TARSEL_OTHER_INTERFACE)
void draw(Figure, Format, const PlotSource&, const tarsel::answer::Answer&, const FigureSink&) noexcept
{
    std::abort();
}
constexpr std::uint64_t interface = TARSEL_FIGURES_INTERFACE ^ 1u;
#else
#error "which module: TARSEL_OLD_FIGURES, TARSEL_OTHER_INTERFACE or TARSEL_FAILING_FIGURES"
#endif

} // namespace

extern "C" __attribute__((visibility("default"))) const FiguresModule* tarsel_figures_entry()
{
    static const FiguresModule module{interface, &draw, nullptr, nullptr};
    return &module;
}

#endif
