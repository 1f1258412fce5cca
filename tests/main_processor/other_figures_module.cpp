// A figures module of another build, for the test of the program's guard:
// it gives the function the program looks for, with sizes that are not the
// program's.
#include "plots/figure_files.h"

extern "C" __attribute__((visibility("default"))) const tarsel::plots::FiguresModule* tarsel_figures_module()
{
    static const tarsel::plots::FiguresModule other{1, 1, nullptr};
    return &other;
}
