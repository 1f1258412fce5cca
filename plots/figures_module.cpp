// The figures module, libtarsel_figures: the drawing of an answer's figures
// with cairo, loaded by Tarsel at its first figure (figure_files.h). Its one
// exported function gives the drawing; everything else it holds stays
// inside it.
#include "plots/answer_plots.h"

#include "answer/answer.h"

namespace {

const tarsel::plots::FiguresModule module{sizeof(tarsel::answer::Answer), sizeof(tarsel::plots::PlotSource),
                                          &tarsel::plots::draw_figure};

} // namespace

extern "C" __attribute__((visibility("default"))) const tarsel::plots::FiguresModule* tarsel_figures_module()
{
    return &module;
}
