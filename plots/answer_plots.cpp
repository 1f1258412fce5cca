#include "plots/answer_plots.h"

#include "answer/misfit.h"
#include "common/atomic_file.h"
#include "weight_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tarsel::plots {

using geometry::Vector;

namespace {

constexpr double title_size = 9.0;
constexpr double label_size = 7.5;
constexpr double thin = 0.5;
constexpr double misfit_scale_end = 60.0; // degrees: the scale's last colour and beyond

std::string format(const char* pattern, double a, double b = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

std::string axis_text(Vector v)
{
    const geometry::TrendPlunge a = geometry::axis_of(v);
    // Rounded whole degrees, a trend of 360 shown as 000.
    double trend = std::round(a.trend);
    if (trend >= 360.0)
        trend -= 360.0;
    return format("%03.0f/%02.0f", trend, std::round(a.plunge));
}

std::string weight_text(int number)
{
    std::string name = weight_function_name(number);
    name.erase(name.find_last_not_of(' ') + 1);
    return "weight function " + std::to_string(number) + " (" + name + ")";
}

// Three lines: the file, the data and weight, the refined state.
void draw_title(cairo_t* cr, const PlotSource& source, const answer::Answer& answer, double width,
                const std::string& what)
{
    set_colour(cr, black);
    const std::string file = std::filesystem::path(source.data_file).filename().string();
    text(cr, {width / 2.0, 14.0}, file + ": " + what, title_size, 0.5, false, true);
    text(cr, {width / 2.0, 26.0},
         std::to_string(answer.data.size()) + " data, " + weight_text(source.weight_number) + ", misfit limit " +
             format("%.0f\u00b0", source.misfit_limit),
         label_size, 0.5);
    const answer::StressState& s = answer.best.state;
    text(cr, {width / 2.0, 37.0},
         "refined: \u03c31 " + axis_text(s.sigma1) + "  \u03c32 " + axis_text(s.sigma2) + "  \u03c33 " +
             axis_text(s.sigma3) + "  \u03a6 " + format("%.2f", s.phi),
         label_size, 0.5);
}

// The misfit colour bar with its ticks, left end at p, length l.
void draw_misfit_scale(cairo_t* cr, Point p, double l)
{
    constexpr int steps = 90;
    const double h = 6.0;
    for (int i = 0; i < steps; ++i) {
        set_colour(cr, misfit_colour(misfit_scale_end * (i + 0.5) / steps));
        cairo_rectangle(cr, p.x + l * i / steps, p.y, l / steps + 0.05, h);
        cairo_fill(cr);
    }
    set_colour(cr, black);
    cairo_set_line_width(cr, thin);
    cairo_rectangle(cr, p.x, p.y, l, h);
    cairo_stroke(cr);
    for (int d = 0; d <= int(misfit_scale_end); d += 15) {
        const double x = p.x + l * d / misfit_scale_end;
        cairo_move_to(cr, x, p.y + h);
        cairo_line_to(cr, x, p.y + h + 2.0);
        cairo_stroke(cr);
        text(cr, {x, p.y + h + 9.0},
             d == int(misfit_scale_end) ? "\u2265" + format("%.0f\u00b0", d) : format("%.0f\u00b0", d),
             label_size - 1.0, 0.5);
    }
    text(cr, {p.x - 4.0, p.y + h}, "misfit", label_size, 1.0);
}

void sigma_symbol(cairo_t* cr, int i, Point p, double r)
{
    if (i == 0)
        circle_symbol(cr, p, r, sigma_colours[0], 0.7);
    else if (i == 1)
        triangle_symbol(cr, p, r * 1.2, sigma_colours[1], 0.7);
    else
        square_symbol(cr, p, r * 1.25, sigma_colours[2], 0.7);
}

// The symbols' key and what a dashed datum means, from p rightwards.
void draw_symbol_key(cairo_t* cr, Point p, double misfit_limit, bool dashed_key)
{
    for (int i = 0; i < 3; ++i) {
        const Point q{p.x + 4.0, p.y + 11.0 * i};
        sigma_symbol(cr, i, q, 3.5);
        set_colour(cr, black);
        text(cr, {q.x + 7.0, q.y}, std::string("\u03c3") + char('1' + i), label_size, 0.0, true);
    }
    if (dashed_key) {
        const double y = p.y + 33.0;
        set_colour(cr, black);
        cairo_set_line_width(cr, 0.7);
        const double dash[] = {2.0, 1.5};
        cairo_set_dash(cr, dash, 2, 0.0);
        cairo_move_to(cr, p.x, y);
        cairo_line_to(cr, p.x + 9.0, y);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        text(cr, {p.x + 12.0, y}, format("misfit > %.0f\u00b0", misfit_limit), label_size - 0.5, 0.0, true);
    }
}

// The refined axes over their resamples' cloud, labelled 1, 2, 3.
void draw_axes(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    cairo_save(cr);
    const std::size_t stride = cloud_stride(answer.resampled.size());
    for (int i = 0; i < 3; ++i) {
        const Colour c = sigma_colours[i];
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, 0.25);
        for (std::size_t r = 0; r < answer.resampled.size(); r += stride) {
            const answer::StressState& s = answer.resampled[r];
            const Vector v = i == 0 ? s.sigma1 : i == 1 ? s.sigma2 : s.sigma3;
            const Point p = net.at(v);
            cairo_new_path(cr);
            cairo_arc(cr, p.x, p.y, 1.1, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
    const answer::StressState& s = answer.best.state;
    const Vector axes[3] = {s.sigma1, s.sigma2, s.sigma3};
    for (int i = 0; i < 3; ++i) {
        const Point p = net.at(axes[i]);
        sigma_symbol(cr, i, p, 4.5);
        set_colour(cr, black);
        text(cr, {p.x + 6.0, p.y - 4.0}, std::string(1, char('1' + i)), label_size + 0.5, 0.0, false, true);
    }
}

// Inward arrows at both ends of SHmax, just outside the circle.
void draw_shmax(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    if (!answer.shmax)
        return;
    for (double a : {*answer.shmax, *answer.shmax + 180.0}) {
        const double t = a * M_PI / 180.0;
        const Point u{std::sin(t), std::cos(t)};
        arrow(cr, net.on_page({u.x * 1.2, u.y * 1.2}), net.on_page({u.x * 1.025, u.y * 1.025}), 6.0, 1.6, black);
    }
    // Named once, above the tail of the arrow on the left, inside the page.
    const double t =
        (std::sin(*answer.shmax * M_PI / 180.0) <= 0.0 ? *answer.shmax : *answer.shmax + 180.0) * M_PI / 180.0;
    const Point tail = net.on_page({std::sin(t) * 1.2, std::cos(t) * 1.2});
    set_colour(cr, black);
    text(cr, {std::max(tail.x, 14.0), tail.y - 5.0}, "SHmax", label_size - 1.0, 0.5);
}

void set_dashed(cairo_t* cr, bool dashed)
{
    if (dashed) {
        const double dash[] = {2.0, 1.5};
        cairo_set_dash(cr, dash, 2, 0.0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

// The net's direction (on the page, unit) in which point n moves as it
// moves along u on the sphere.
Point direction_at(const Net& net, Vector n, Vector u)
{
    constexpr double step = 1e-4;
    const Point a = project_unfolded(net.projection, n);
    const Point b = project_unfolded(net.projection, geometry::unit(n + step * u));
    const double dx = b.x - a.x, dy = -(b.y - a.y);
    const double l = std::hypot(dx, dy);
    return l > 0.0 ? Point{dx / l, dy / l} : Point{0.0, 0.0};
}

void draw_planes(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    // The worst first, so the best fits lie on top.
    std::vector<std::size_t> order(answer.data.size());
    for (std::size_t j = 0; j < order.size(); ++j)
        order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return answer.data[a].fit.misfit > answer.data[b].fit.misfit;
    });
    for (std::size_t j : order) {
        const answer::DatumAnswer& d = answer.data[j];
        const answer::PlaneSlip ps = answer::plane_slip_of(d.datum);
        const Colour c = misfit_colour(d.fit.misfit);
        set_dashed(cr, d.beyond_limit);
        set_colour(cr, c);
        cairo_set_line_width(cr, 0.6);
        great_circle_path(cr, net, ps.normal);
        cairo_stroke(cr);
        // The arrow starts at the lineation (the slip's lower end) and
        // points the horizontal way the hanging wall moved.
        const Point at = net.at(ps.slip);
        const double h = std::hypot(ps.slip.x, ps.slip.y);
        if (h > 1e-9) {
            const Point dir{ps.slip.x / h, -ps.slip.y / h};
            arrow(cr, at, {at.x + dir.x * 10.0, at.y + dir.y * 10.0}, 3.5, 0.8, c);
        }
        set_dashed(cr, false);
        cairo_new_path(cr);
        cairo_arc(cr, at.x, at.y, 1.0, 0.0, 2.0 * M_PI);
        set_colour(cr, c);
        cairo_fill(cr);
    }
}

void draw_pole_density(cairo_t* cr, const Net& net, const answer::Answer& answer)
{
    std::vector<Vector> poles;
    poles.reserve(answer.data.size());
    for (const answer::DatumAnswer& d : answer.data)
        poles.push_back(answer::plane_slip_of(d.datum).normal);
    constexpr double k = 100.0; // a kernel of about 6 degrees
    const DensityGrid grid = line_density(net.projection, poles, 81, k);
    double highest = 0.0;
    for (double v : grid.value)
        if (!std::isnan(v))
            highest = std::max(highest, v);
    // Levels at multiples of the uniform density: halves for data spread
    // nearly evenly, whole steps giving at most eight levels otherwise.
    const double step = highest <= 4.0 ? 0.5 : std::ceil(highest / 8.0);
    std::string levels;
    for (double level = step; level < highest; level += step) {
        const double t = highest > step ? (level - step) / (highest - step) : 0.0;
        set_colour(cr, viridis(0.85 * (1.0 - t)));
        cairo_set_line_width(cr, 0.8);
        for (const Segment& s : contour(grid, level)) {
            const Point a = net.on_page(s.a), b = net.on_page(s.b);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
        }
        cairo_stroke(cr);
        levels += (levels.empty() ? "" : ", ") + format("%g", level);
    }
    set_colour(cr, black);
    const double y = net.centre.y + net.radius + 22.0;
    text(cr, {20.0, y}, "poles: contours at " + (levels.empty() ? std::string("none") : levels) + " \u00d7 uniform",
         label_size - 1.0);
    text(cr, {20.0, y + 10.0}, format("(exponential kernel, k = 100; highest %.1f)", highest), label_size - 1.0);
}

void net_caption(cairo_t* cr, const Net& net)
{
    set_colour(cr, black);
    text(cr, {net.centre.x - net.radius - 8.0, net.centre.y - net.radius + 2.0}, "equal area,", label_size - 1.0);
    text(cr, {net.centre.x - net.radius - 8.0, net.centre.y - net.radius + 10.0}, "lower hemisphere", label_size - 1.0);
}

void draw_net_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    const Net net = figure_net();
    const bool dense = answer.data.size() > dense_data_count;
    draw_title(cr, source, answer, size_of(Figure::net).width, dense ? "pole density" : "faults and slip");
    if (dense)
        draw_pole_density(cr, net, answer);
    else
        draw_planes(cr, net, answer);
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    draw_shmax(cr, net, answer);
    draw_axes(cr, net, answer);
    const double y = net.centre.y + net.radius + 22.0;
    if (!dense)
        draw_misfit_scale(cr, {45.0, y}, 140.0);
    draw_symbol_key(cr, {215.0, y}, source.misfit_limit, !dense);
}

void draw_poles_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    const Net net = figure_net();
    draw_title(cr, source, answer, size_of(Figure::poles).width, "poles and slip");
    const double length = answer.data.size() > dense_data_count ? 5.0 : 9.0;
    for (const answer::DatumAnswer& d : answer.data) {
        const answer::PlaneSlip ps = answer::plane_slip_of(d.datum);
        const Point p = net.at(ps.normal);
        const Point dir = direction_at(net, ps.normal.z <= 0.0 ? ps.normal : -ps.normal, ps.slip);
        const Colour c = misfit_colour(d.fit.misfit);
        set_dashed(cr, d.beyond_limit);
        arrow(cr, {p.x - dir.x * length / 2.0, p.y - dir.y * length / 2.0},
              {p.x + dir.x * length / 2.0, p.y + dir.y * length / 2.0}, length * 0.4, 0.7, c);
        set_dashed(cr, false);
    }
    draw_net_frame(cr, net, 1.0, label_size);
    net_caption(cr, net);
    draw_axes(cr, net, answer);
    const double y = net.centre.y + net.radius + 22.0;
    draw_misfit_scale(cr, {45.0, y}, 140.0);
    draw_symbol_key(cr, {215.0, y}, source.misfit_limit, true);
}

void draw_mohr_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    draw_title(cr, source, answer, size_of(Figure::mohr).width, "Mohr diagram");
    const double phi = answer.best.state.phi;
    const Point origin = mohr_point(0.0, 0.0), end = mohr_point(1.0, 0.0);
    set_colour(cr, black);
    cairo_set_line_width(cr, 0.7);
    cairo_move_to(cr, origin.x, origin.y);
    cairo_line_to(cr, end.x + 8.0, end.y);
    cairo_move_to(cr, origin.x, origin.y);
    cairo_line_to(cr, origin.x, mohr_point(0.0, 0.62).y);
    cairo_stroke(cr);
    // The three circles: sigma1-sigma3, sigma1-sigma2, sigma2-sigma3.
    const double circles[3][2] = {{0.0, 1.0}, {phi, 1.0}, {0.0, phi}};
    cairo_set_line_width(cr, 1.0);
    for (const auto& c : circles) {
        const Point centre = mohr_point((c[0] + c[1]) / 2.0, 0.0);
        const double r = mohr_point((c[1] - c[0]) / 2.0, 0.0).x - origin.x;
        cairo_new_path(cr);
        cairo_arc(cr, centre.x, centre.y, r, M_PI, 2.0 * M_PI);
        cairo_stroke(cr);
    }
    // Ticks on both axes.
    cairo_set_line_width(cr, thin);
    for (int i = 0; i <= 4; ++i) {
        const Point p = mohr_point(i * 0.25, 0.0);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, p.x, p.y + 2.5);
        cairo_stroke(cr);
        text(cr, {p.x, p.y + 10.0}, format("%.2g", i * 0.25), label_size - 1.0, 0.5);
    }
    for (int i = 1; i <= 2; ++i) {
        const Point p = mohr_point(0.0, i * 0.25);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, p.x - 2.5, p.y);
        cairo_stroke(cr);
        text(cr, {p.x - 4.0, p.y}, format("%.2g", i * 0.25), label_size - 1.0, 1.0, true);
    }
    text(cr, {mohr_point(0.5, 0.0).x, origin.y + 21.0}, "normal stress (\u03c31 = 1, \u03c33 = 0)", label_size, 0.5);
    cairo_save(cr);
    cairo_move_to(cr, 0, 0);
    cairo_translate(cr, origin.x - 20.0, mohr_point(0.0, 0.25).y);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, {0.0, 0.0}, "shear stress", label_size, 0.5);
    cairo_restore(cr);
    // The principal stresses named above the axis; sigma2 higher up when
    // it nears another.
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
    const double r = answer.data.size() > dense_data_count ? 1.0 : 1.8;
    for (const answer::DatumAnswer& d : answer.data) {
        const Point p = mohr_point(d.fit.normal_stress, d.fit.shear_stress);
        cairo_new_path(cr);
        cairo_arc(cr, p.x, p.y, r, 0.0, 2.0 * M_PI);
        set_colour(cr, misfit_colour(d.fit.misfit));
        cairo_fill(cr);
    }
    draw_misfit_scale(cr, {45.0, size_of(Figure::mohr).height - 30.0}, 140.0);
}

void draw_misfit_figure(cairo_t* cr, const PlotSource& source, const answer::Answer& answer)
{
    draw_title(cr, source, answer, size_of(Figure::misfit).width, "misfit under the refined state");
    int counts[18] = {};
    for (const answer::DatumAnswer& d : answer.data)
        ++counts[std::clamp(int(d.fit.misfit / 10.0), 0, 17)];
    const int most = *std::max_element(std::begin(counts), std::end(counts));
    const double top = histogram_top(most);
    const double step = histogram_step(most);
    const double left = histogram_point(0.0, 0.0, top).x, right = histogram_point(180.0, 0.0, top).x;
    const double bottom = histogram_point(0.0, 0.0, top).y, height = bottom - histogram_point(0.0, top, top).y;
    const auto x_of = [&](double misfit) { return histogram_point(misfit, 0.0, top).x; };
    const auto y_of = [&](double count) { return histogram_point(0.0, count, top).y; };
    for (int i = 0; i < 18; ++i) {
        if (counts[i] == 0)
            continue;
        cairo_rectangle(cr, x_of(i * 10.0), y_of(counts[i]), x_of(10.0) - x_of(0.0), bottom - y_of(counts[i]));
        set_colour(cr, misfit_colour(i * 10.0 + 5.0));
        cairo_fill_preserve(cr);
        set_colour(cr, black);
        cairo_set_line_width(cr, thin);
        cairo_stroke(cr);
    }
    set_colour(cr, black);
    cairo_set_line_width(cr, 0.7);
    cairo_move_to(cr, left, y_of(top));
    cairo_line_to(cr, left, bottom);
    cairo_line_to(cr, right, bottom);
    cairo_stroke(cr);
    cairo_set_line_width(cr, thin);
    for (int d = 0; d <= 180; d += 30) {
        cairo_move_to(cr, x_of(d), bottom);
        cairo_line_to(cr, x_of(d), bottom + 2.5);
        cairo_stroke(cr);
        text(cr, {x_of(d), bottom + 10.0}, format("%.0f\u00b0", d), label_size - 1.0, 0.5);
    }
    for (double c = 0.0; c <= top + 1e-9; c += step) {
        cairo_move_to(cr, left, y_of(c));
        cairo_line_to(cr, left - 2.5, y_of(c));
        cairo_stroke(cr);
        text(cr, {left - 4.0, y_of(c)}, format("%.0f", c), label_size - 1.0, 1.0, true);
    }
    text(cr, {(left + right) / 2.0, bottom + 21.0}, "misfit angle, 10\u00b0 classes", label_size, 0.5);
    cairo_save(cr);
    cairo_translate(cr, left - 24.0, bottom - height / 2.0);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, {0.0, 0.0}, "data", label_size, 0.5);
    cairo_restore(cr);
    // The limit: a dashed line across the classes.
    const double xl = x_of(std::clamp(source.misfit_limit, 0.0, 180.0));
    cairo_set_source_rgb(cr, 0.84, 0.10, 0.11);
    cairo_set_line_width(cr, 1.2);
    set_dashed(cr, true);
    cairo_move_to(cr, xl, bottom);
    cairo_line_to(cr, xl, y_of(top) - 4.0);
    cairo_stroke(cr);
    set_dashed(cr, false);
    std::size_t beyond = 0;
    for (const answer::DatumAnswer& d : answer.data)
        beyond += d.beyond_limit;
    text(cr, {xl + 3.0, y_of(top) - 2.0},
         format("limit %.0f\u00b0: ", source.misfit_limit) + std::to_string(beyond) + " beyond", label_size - 0.5);
}

} // namespace

std::size_t cloud_stride(std::size_t resamples)
{
    return resamples <= cloud_points ? 1 : (resamples + cloud_points - 1) / cloud_points;
}

FigureSize size_of(Figure figure)
{
    switch (figure) {
    case Figure::net:
    case Figure::poles:
        return {300.0, 375.0};
    case Figure::mohr:
        return {300.0, 255.0};
    case Figure::misfit:
        return {300.0, 215.0};
    }
    return {300.0, 300.0};
}

Net figure_net()
{
    return {Projection::equal_area, {150.0, 180.0}, 115.0};
}

Point mohr_point(double normal, double shear)
{
    return {45.0 + 230.0 * normal, 190.0 - 230.0 * shear};
}

double histogram_step(int most)
{
    double step = 1.0;
    for (int i = 0; most / step > 6.0; ++i)
        step *= i % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50, ...
    return step;
}

double histogram_top(int most)
{
    const double step = histogram_step(most);
    return std::max(step, std::ceil(most / step) * step);
}

Point histogram_point(double misfit, double count, double top)
{
    return {45.0 + 240.0 * misfit / 180.0, 180.0 - 120.0 * count / top};
}

Colour misfit_colour(double misfit)
{
    // Up to 0.9 of the scale: its last yellow is too faint on white paper.
    return viridis(0.9 * std::min(misfit, misfit_scale_end) / misfit_scale_end);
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
    }
    return drawing.finish();
}

} // namespace tarsel::plots
