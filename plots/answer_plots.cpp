// An answer's figure on a drawing of its own size, in the format asked for;
// each figure is drawn in a file of its own (figure_parts.h).
#include "plots/answer_plots.h"

#include "plots/figure_parts.h"

namespace tarsel::plots {

FigureSize size_of(Figure figure)
{
    switch (figure) {
    case Figure::net:
    case Figure::poles:
    case Figure::pt:
    case Figure::dihedra:
        return {300.0, 375.0};
    case Figure::mohr:
        return {300.0, 255.0};
    case Figure::misfit:
        return {300.0, 215.0};
    }
    return {300.0, 300.0};
}

std::vector<std::uint8_t> draw_figure(Figure figure, Format format, const PlotSource& source,
                                      const answer::Answer& answer)
{
    const FigureSize size = size_of(figure);
    Drawing drawing(format, size.width, size.height);
    cairo_t* cr = drawing.cr();
    switch (figure) {
    case Figure::net:
        draw_net_figure(cr, source, answer);
        break;
    case Figure::poles:
        draw_poles_figure(cr, source, answer);
        break;
    case Figure::mohr:
        draw_mohr_figure(cr, source, answer);
        break;
    case Figure::misfit:
        draw_misfit_figure(cr, source, answer);
        break;
    case Figure::pt:
        draw_pt_figure(cr, source, answer);
        break;
    case Figure::dihedra:
        draw_dihedra_figure(cr, source, answer);
        break;
    }
    return drawing.finish();
}

} // namespace tarsel::plots
