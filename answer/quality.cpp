/*
 * Turns the confidence and the data counts into a quality letter and the phrases that explain it.
 * The inputs are first rounded into one QualityFacts, and failed_bounds tests those facts against
 * a row of quality_bounds. The letter, the criteria that hold it back and their text all rest on
 * that one test, so they agree as long as they are given the same facts. The letter has to be
 * found first, since the other two take it as an argument. The grading does not look at the number
 * of resamples, which quality_withheld judges separately.
 */
#include "answer/quality.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarsel::answer {

// Doubling makes a line and its reverse the same angle. Azimuths 10 and 170 become 20 and 340, R
// is 0.94 and the result is about 10.1 degrees, although the plain numbers lie 160 apart.
std::optional<double> axial_circular_deviation(const std::vector<std::optional<double>>& azimuths)
{
    if (azimuths.empty())
        return std::nullopt;
    constexpr double radians_per_degree = std::numbers::pi / 180.0;
    double c = 0.0, s = 0.0;
    for (const std::optional<double>& a : azimuths)
        if (a) {
            c += std::cos(2.0 * *a * radians_per_degree);
            s += std::sin(2.0 * *a * radians_per_degree);
        }
    // The divisor is the full count, so undetermined entries shorten R: one azimuth beside one
    // undetermined entry gives R = 0.5 and a deviation of about 33.7 degrees. A NaN azimuth makes
    // r NaN, which the negated test below also turns into none.
    const double r = std::hypot(c, s) / double(azimuths.size());
    // Below this the resultant is rounding: of opposite doubled angles, say.
    if (!(r > 1e-12))
        return std::nullopt;
    // Rounding may bring R of identical azimuths a hair above 1.
    const double doubled = std::sqrt(-2.0 * std::log(std::fmin(r, 1.0)));
    return 0.5 * doubled / radians_per_degree;
}

std::optional<std::string> quality_withheld(int resamples)
{
    if (resamples >= resamples_for_quality)
        return std::nullopt;
    const std::string needed = "the quality needs at least " + std::to_string(resamples_for_quality);
    if (resamples <= 0)
        return "no resamples; " + needed;
    return "only " + std::to_string(resamples) + (resamples == 1 ? " resample" : " resamples") + "; " + needed +
           ", as the spread of SHmax over fewer says little";
}

bool mostly_unexplained(std::size_t data_count, std::size_t beyond_limit)
{
    // Whole numbers keep the third exact: 3 of 9 gives 9 > 9, which is false, and 4 of 9 gives 12
    // > 9, which is true. With no data the result is false.
    return 3 * beyond_limit > data_count;
}

FreeAxes free_axes_of(const Confidence& c)
{
    // The confidence's own rule, so that the letter and the report agree
    // on which axes are free.
    FreeAxes free;
    // The axes are matched by exact string, so a name spelled differently on either side would
    // leave its flag false and its cone graded.
    for (const std::string& axis : free_axes_of(c.phi_low, c.phi_high)) {
        free.sigma1 = free.sigma1 || axis == "sigma1";
        free.sigma2 = free.sigma2 || axis == "sigma2";
        free.sigma3 = free.sigma3 || axis == "sigma3";
    }
    return free;
}

QualityFacts quality_facts(const Confidence& c, std::size_t distinct_data, std::size_t data_count,
                           std::size_t beyond_limit)
{
    // A cone of 13.04 becomes 13.0 and meets the bound of A, while 13.06 becomes 13.1 and misses
    // it. Dividing the rounded whole number by 10 gives the same double as the decimal literal in
    // the table, so <= is exact on a bound.
    const auto tenth = [](double degrees) { return std::round(degrees * 10.0) / 10.0; };
    QualityFacts f;
    f.distinct_data = distinct_data;
    f.data_count = data_count;
    f.not_explained = beyond_limit;
    f.sigma1 = tenth(c.sigma1);
    f.sigma2 = tenth(c.sigma2);
    f.sigma3 = tenth(c.sigma3);
    // The grid's Phi steps are floats: their difference lands a hair off
    // the hundredth it is.
    f.phi_width = std::round((c.phi_high - c.phi_low) * 100.0) / 100.0;
    if (c.shmax_deviation)
        f.shmax_deviation = tenth(*c.shmax_deviation);
    f.free = free_axes_of(c);
    return f;
}

const char* criterion_name(Criterion c)
{
    switch (c) {
    case Criterion::data:
        return "data";
    case Criterion::not_explained:
        return "not_explained";
    case Criterion::sigma1:
        return "sigma1";
    case Criterion::sigma2:
        return "sigma2";
    case Criterion::sigma3:
        return "sigma3";
    case Criterion::phi:
        return "phi";
    case Criterion::shmax:
        return "shmax";
    }
    return "";
}

// The tests on doubles are written as !(value <= bound), so that a NaN fails its criterion instead
// of passing. The criteria are pushed in the order of the enum, which is the order the report text
// lists them in.
std::vector<Criterion> failed_bounds(const QualityFacts& f, const QualityBounds& b)
{
    std::vector<Criterion> failed;
    if (f.distinct_data < b.least_data)
        failed.push_back(Criterion::data);
    // A share and its bound, both the nearest double to a ratio, compare
    // as the ratios do.
    if (!(f.unexplained_share() <= b.most_unexplained))
        failed.push_back(Criterion::not_explained);
    if (!f.free.sigma1 && !(f.sigma1 <= b.widest_cone))
        failed.push_back(Criterion::sigma1);
    if (!f.free.sigma2 && !(f.sigma2 <= b.widest_cone))
        failed.push_back(Criterion::sigma2);
    if (!f.free.sigma3 && !(f.sigma3 <= b.widest_cone))
        failed.push_back(Criterion::sigma3);
    if (!(f.phi_width <= b.widest_phi))
        failed.push_back(Criterion::phi);
    // With two axes free SHmax may turn with them (a vertical sigma1 over
    // equal horizontal stresses): its spread then says no more than the
    // free axes' cones, and what the data do fix is graded without it.
    const bool any_free = f.free.sigma1 || f.free.sigma2 || f.free.sigma3;
    // With no axis free, an undetermined SHmax fails this criterion in every row, and so leads to
    // E.
    if (!any_free && !(f.shmax_deviation && *f.shmax_deviation <= b.widest_shmax_deviation))
        failed.push_back(Criterion::shmax);
    return failed;
}

char quality_class(const QualityFacts& facts)
{
    // The rows must run from strictest to loosest, because the first that holds decides the
    // letter.
    for (const QualityBounds& b : quality_bounds)
        if (failed_bounds(facts, b).empty())
            return b.letter;
    return 'E';
}

std::vector<Criterion> quality_held_by(const QualityFacts& facts, char letter)
{
    // This trails the loop by one row. For C it stops at B; for A the loop breaks at once and it
    // stays null; E matches no row, so it ends at D, whose failures explain the E.
    const QualityBounds* above = nullptr;
    for (const QualityBounds& b : quality_bounds) {
        if (b.letter == letter)
            break;
        above = &b;
    }
    if (!above)
        return {};
    return failed_bounds(facts, *above);
}

std::string held_by_text(const QualityFacts& f, char letter)
{
    std::string text;
    // Each phrase is built here on its own and then appended; snprintf cuts a phrase that is too
    // long instead of writing past the end.
    char part[80];
    for (const Criterion c : quality_held_by(f, letter)) {
        switch (c) {
        case Criterion::data:
            std::snprintf(part, sizeof part, "%zu distinct data", f.distinct_data);
            break;
        case Criterion::not_explained:
            std::snprintf(part, sizeof part, "%zu of %zu data not explained", f.not_explained, f.data_count);
            break;
        case Criterion::sigma1:
            std::snprintf(part, sizeof part, "sigma1 cone %.1f deg", f.sigma1);
            break;
        case Criterion::sigma2:
            std::snprintf(part, sizeof part, "sigma2 cone %.1f deg", f.sigma2);
            break;
        case Criterion::sigma3:
            std::snprintf(part, sizeof part, "sigma3 cone %.1f deg", f.sigma3);
            break;
        case Criterion::phi:
            std::snprintf(part, sizeof part, "Phi interval %.2f wide", f.phi_width);
            break;
        case Criterion::shmax:
            if (f.shmax_deviation)
                std::snprintf(part, sizeof part, "SHmax deviation %.1f deg", *f.shmax_deviation);
            else
                std::snprintf(part, sizeof part, "SHmax undetermined");
            break;
        }
        text += (text.empty() ? "" : ", ") + std::string(part);
    }
    return text;
}

std::optional<std::string> too_few_data(std::size_t data_count, std::size_t distinct_data)
{
    // Only distinct data count towards the minimum. Four data of which two are near-identical give
    // "only 3 distinct of 4 data", while three different ones give "only 3 data".
    if (distinct_data >= least_data_to_answer)
        return std::nullopt;
    char text[100];
    if (distinct_data == data_count)
        std::snprintf(text, sizeof text, "only %zu %s", data_count, data_count == 1 ? "datum" : "data");
    else
        std::snprintf(text, sizeof text, "only %zu distinct of %zu data", distinct_data, data_count);
    return std::string(text) + ": a stress state needs at least " + std::to_string(least_data_to_answer) +
           ", as the reduced tensor has four unknowns";
}

std::vector<std::string> warnings_of(std::size_t data_count, std::size_t beyond_limit, double misfit_limit)
{
    std::vector<std::string> warnings;
    char text[200];
    // The two warnings are independent: 6 data with 3 beyond the limit give both, 10 data with 3
    // beyond it give neither.
    if (data_count < std::size_t(few_data)) {
        std::snprintf(text, sizeof text, "Only %zu data: fewer than %d constrain a stress state poorly.", data_count,
                      few_data);
        warnings.emplace_back(text);
    }
    if (mostly_unexplained(data_count, beyond_limit)) {
        std::snprintf(text, sizeof text,
                      "%zu of the %zu data have a misfit above %g degrees: the data may mix several stress states.",
                      beyond_limit, data_count, misfit_limit);
        warnings.emplace_back(text);
    }
    return warnings;
}

} // namespace tarsel::answer
