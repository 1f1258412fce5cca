// The Mohr figure: the diagram of the refined tensor (s1 = 1, s3 = 0,
// s2 = Phi), its three circles and each datum at its normal and shear
// stress, coloured by its misfit.
#include "plots/answer_plots.h"
#include "plots/figure_parts.h"

#include <cmath>

namespace tarsel::plots {

namespace {

// The normal stress axis, a little beyond sigma1, and the shear axis.
void draw_mohr_axes(cairo_t* cr)
{
    const Point origin = mohr_point(0.0, 0.0), end = mohr_point(1.0, 0.0);
    set_colour(cr, black);
    cairo_set_line_width(cr, 0.7);
    cairo_move_to(cr, origin.x, origin.y);
    cairo_line_to(cr, end.x + 8.0, end.y);
    cairo_move_to(cr, origin.x, origin.y);
    cairo_line_to(cr, origin.x, mohr_point(0.0, 0.62).y);
    cairo_stroke(cr);
}

// The three circles: sigma1-sigma3, sigma1-sigma2, sigma2-sigma3.
void draw_mohr_circles(cairo_t* cr, double phi)
{
    const Point origin = mohr_point(0.0, 0.0);
    const double circles[3][2] = {{0.0, 1.0}, {phi, 1.0}, {0.0, phi}};
    cairo_set_line_width(cr, 1.0);
    for (const auto& c : circles) {
        const Point centre = mohr_point((c[0] + c[1]) / 2.0, 0.0);
        const double r = mohr_point((c[1] - c[0]) / 2.0, 0.0).x - origin.x;
        cairo_new_path(cr);
        cairo_arc(cr, centre.x, centre.y, r, M_PI, 2.0 * M_PI);
        cairo_stroke(cr);
    }
}

// Ticks on both axes, and the axes' names.
void draw_mohr_ticks(cairo_t* cr)
{
    const Point origin = mohr_point(0.0, 0.0);
    cairo_set_line_width(cr, thin);
    for (int i = 0; i <= 4; ++i) {
        const Point p = mohr_point(i * 0.25, 0.0);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, p.x, p.y + 2.5);
        cairo_stroke(cr);
        text(cr, {p.x, p.y + 10.0}, printed("%.2g", i * 0.25), label_size - 1.0, 0.5);
    }
    for (int i = 1; i <= 2; ++i) {
        const Point p = mohr_point(0.0, i * 0.25);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, p.x - 2.5, p.y);
        cairo_stroke(cr);
        text(cr, {p.x - 4.0, p.y}, printed("%.2g", i * 0.25), label_size - 1.0, 1.0, true);
    }
    text(cr, {mohr_point(0.5, 0.0).x, origin.y + 21.0}, "normal stress (\u03c31 = 1, \u03c33 = 0)", label_size, 0.5);
    cairo_save(cr);
    cairo_move_to(cr, 0, 0);
    cairo_translate(cr, origin.x - 20.0, mohr_point(0.0, 0.25).y);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, {0.0, 0.0}, "shear stress", label_size, 0.5);
    cairo_restore(cr);
}

// The principal stresses named above the axis; sigma2 higher up when it
// nears another.
void draw_principal_names(cairo_t* cr, double phi)
{
    const Point origin = mohr_point(0.0, 0.0), end = mohr_point(1.0, 0.0);
    set_colour(cr, black);
    text(cr, {origin.x + 2.0, origin.y - 3.0}, "\u03c33", label_size - 1.0);
    text(cr, {end.x - 2.0, end.y - 3.0}, "\u03c31", label_size - 1.0, 1.0);
    const bool crowded = phi < 0.08 || phi > 0.92;
    const Point s2 = mohr_point(phi, 0.0);
    if (crowded) {
        cairo_set_line_width(cr, thin);
        cairo_move_to(cr, s2.x, s2.y);
        cairo_line_to(cr, s2.x, s2.y - 12.0);
        cairo_stroke(cr);
    }
    text(cr, {s2.x, s2.y - (crowded ? 14.0 : 3.0)}, "\u03c32", label_size - 1.0, 0.5);
}

// Each datum at its normal and shear stress.
void draw_mohr_data(cairo_t* cr, const answer::Answer& answer, const PlotSource& source)
{
    const double r = answer.data.size() > dense_data_count ? 1.0 : 1.8;
    for (std::size_t j = 0; j < answer.data.size(); ++j) {
        stop_at_block(source, j);
        const answer::DatumAnswer& d = answer.data[j];
        const Point p = mohr_point(d.fit.normal_stress, d.fit.shear_stress);
        cairo_new_path(cr);
        cairo_arc(cr, p.x, p.y, r, 0.0, 2.0 * M_PI);
        set_colour(cr, misfit_colour(d.fit.misfit));
        cairo_fill(cr);
    }
}

} // namespace

Point mohr_point(double normal, double shear)
{
    return {45.0 + 230.0 * normal, 190.0 - 230.0 * shear};
}

void draw_mohr_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    draw_title(cr, source, answer, size_of(Figure::mohr).width, "Mohr diagram");
    const double phi = answer.best.state.phi;
    draw_mohr_axes(cr);
    draw_mohr_circles(cr, phi);
    draw_mohr_ticks(cr);
    draw_principal_names(cr, phi);
    draw_mohr_data(cr, answer, source);
    draw_misfit_scale(cr, {45.0, size_of(Figure::mohr).height - 30.0}, 140.0);
}

} // namespace tarsel::plots
