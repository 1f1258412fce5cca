// Figures modules that are not the program's own, for the tests of its
// guards: one of another build, which gives the function the program looks
// for with sizes that are not the program's; and, built with
// TARSEL_FAILING_FIGURES, one of this build whose drawing fails, as cairo
// may, and says why.
#include "plots/figure_files.h"

#ifdef TARSEL_FAILING_FIGURES
#include "answer/answer.h"

namespace {

void fail_to_draw(tarsel::plots::Figure, tarsel::plots::Format, const tarsel::plots::PlotSource&,
                  const tarsel::answer::Answer&, const tarsel::plots::FigureSink& sink) noexcept
{
    sink.fail(sink.context, "the drawing surface could not be made (out of memory)");
}

} // namespace

extern "C" __attribute__((visibility("default"))) const tarsel::plots::FiguresModule* tarsel_figures_module()
{
    static const tarsel::plots::FiguresModule failing{sizeof(tarsel::answer::Answer), sizeof(tarsel::plots::PlotSource),
                                                      &fail_to_draw};
    return &failing;
}
#else
extern "C" __attribute__((visibility("default"))) const tarsel::plots::FiguresModule* tarsel_figures_module()
{
    static const tarsel::plots::FiguresModule other{1, 1, nullptr};
    return &other;
}
#endif
