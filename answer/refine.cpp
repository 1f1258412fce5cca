/*
 * Climbs from the ranked grid states to the maximum of total_weight. Distinct grid states are
 * picked first, worker threads search from each at coarse tolerances, and the best result is
 * searched again at fine ones. A search works on four numbers relative to its own start and
 * minimises the negated objective; turned_state converts them back to a stress state. The threads
 * share only the counter that hands out starts, and each writes to its own result slot.
 */
#include "answer/refine.h"

#include "common/stop.h"
#include "common/threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace tarsel::answer {

using geometry::Vector;

namespace {

// Elements 0 to 2 are the rotation vector and element 3 is p, which is kept unfolded so that a
// simplex can straddle Phi = 0 or 1.
constexpr int dimensions = 4; // the rotation vector and p
using Point = std::array<double, dimensions>;

struct Vertex {
    Point x;
    double cost = 0.0; // minus the objective
};

StressState state_at(const StressState& start, const Point& x)
{
    return turned_state(start, {x[0], x[1], x[2]}, x[3]);
}

// Start, data and tolerances are held by reference and must outlive the object. One object serves
// all the restarts from a start, so its evaluation count and limit cover them together.
class Search {
public:
    Search(const StressState& start, const std::vector<PlaneSlip>& data, DoubleWeightFunction w,
           const RefinementTolerances& tolerances, const SearchTolerances& until)
        : start_(start), data_(data), w_(w), tolerances_(tolerances), until_(until)
    {}

    double cost(const Point& x)
    {
        ++evaluations_;
        return -total_weight(reduced_tensor(state_at(start_, x)), data_, w_);
    }

    int evaluations() const { return evaluations_; }
    // Checked only between steps of the simplex, so a search may overrun max_evaluations by a few.
    bool spent() const { return evaluations_ >= tolerances_.max_evaluations; }

    // One Nelder-Mead search from x0 with the first steps; returns its best
    // vertex, never worse than x0.
    Vertex minimise(const Vertex& x0)
    {
        std::array<Vertex, dimensions + 1> s;
        // The cost of x0 is taken as given, so the caller must have evaluated it.
        s[0] = x0;
        for (int i = 0; i < dimensions; ++i) {
            s[std::size_t(i + 1)].x = x0.x;
            // One step along each parameter gives a simplex with volume in all four dimensions.
            // The default steps, 0.07 radians (4 degrees) and 0.05, are about half the grid
            // spacing.
            s[std::size_t(i + 1)].x[std::size_t(i)] += i < 3 ? tolerances_.turn_step : tolerances_.phi_step;
            s[std::size_t(i + 1)].cost = cost(s[std::size_t(i + 1)].x);
        }
        // Reflection, expansion, contraction and shrink coefficients.
        constexpr double rho = 1.0, chi = 2.0, gamma = 0.5, sigma = 0.5;
        // Moves from the centroid c along the line away from w. With c = 2 and w = 1 in one
        // coordinate, t = 1 reflects to 3, 2 expands to 4, 0.5 contracts outside to 2.5 and -0.5
        // inside to 1.5.
        const auto along = [](const Point& c, const Point& w, double t) {
            Point p;
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = c[i] + t * (c[i] - w[i]);
            return p;
        };
        for (;;) {
            // Stable: among equal costs the older vertex stays first.
            std::stable_sort(s.begin(), s.end(), [](const Vertex& a, const Vertex& b) { return a.cost < b.cost; });
            if (small(s) || spent())
                return s[0];
            // The centroid leaves out the worst vertex, which the sort has put last.
            Point c{};
            for (int v = 0; v < dimensions; ++v)
                for (std::size_t i = 0; i < c.size(); ++i)
                    c[i] += s[std::size_t(v)].x[i] / dimensions;
            Vertex& worst = s[dimensions];
            const Vertex r{along(c, worst.x, rho), 0.0};
            const double fr = cost(r.x);
            if (fr < s[0].cost) {
                const Point e = along(c, worst.x, rho * chi);
                const double fe = cost(e);
                worst = fe < fr ? Vertex{e, fe} : Vertex{r.x, fr};
                continue;
            }
            // The reflected point must beat the second worst vertex; otherwise it would be the
            // worst again and the next step would reflect it straight back.
            if (fr < s[dimensions - 1].cost) {
                worst = {r.x, fr};
                continue;
            }
            // Contract outside (towards the reflected point) or inside.
            const bool outside = fr < worst.cost;
            const Point k = along(c, worst.x, outside ? rho * gamma : -gamma);
            const double fk = cost(k);
            if (outside ? fk <= fr : fk < worst.cost) {
                worst = {k, fk};
                continue;
            }
            // Nothing along the line helped, so the other vertices move halfway to the best one.
            // Vertex 0 stays put, which is why the result is never worse than x0.
            for (int v = 1; v <= dimensions; ++v) {
                for (std::size_t i = 0; i < c.size(); ++i)
                    s[std::size_t(v)].x[i] = s[0].x[i] + sigma * (s[std::size_t(v)].x[i] - s[0].x[i]);
                s[std::size_t(v)].cost = cost(s[std::size_t(v)].x);
            }
        }
    }

private:
    // Only the parameters are compared, not the costs, so equal costs on a flat stretch do not end
    // a search early.
    bool small(const std::array<Vertex, dimensions + 1>& s) const
    {
        for (int v = 1; v <= dimensions; ++v)
            for (int i = 0; i < dimensions; ++i)
                if (std::fabs(s[std::size_t(v)].x[std::size_t(i)] - s[0].x[std::size_t(i)]) > until_.parameter)
                    return false;
        return true;
    }

    const StressState& start_;
    const std::vector<PlaneSlip>& data_;
    DoubleWeightFunction w_;
    const RefinementTolerances& tolerances_;
    const SearchTolerances& until_;
    int evaluations_ = 0;
};

} // namespace

// p is Phi's parameter itself, not an offset, so start.phi has no effect here.
StressState turned_state(const StressState& start, const geometry::Vector& v, double p)
{
    const StressState turned = rotated(start, rotation_of_vector(v));
    StressState s;
    s.sigma1 = geometry::unit(turned.sigma1);
    // Removing the part along sigma1 clears the rounding left by the rotation; sigma3 then follows
    // from the other two, which makes the axes right-handed.
    s.sigma2 = geometry::unit(turned.sigma2 - geometry::dot(turned.sigma2, s.sigma1) * s.sigma1);
    s.sigma3 = geometry::cross(s.sigma1, s.sigma2);
    s.phi = folded_phi(p);
    return s;
}

double folded_phi(double p)
{
    // fmod keeps the sign of p, hence the shift by 2. For example, 1.2 folds to 0.8, and -0.3
    // becomes 1.7 and then 0.3.
    double t = std::fmod(p, 2.0);
    if (t < 0.0)
        t += 2.0;
    return t > 1.0 ? 2.0 - t : t;
}

int refinement_start_count(std::size_t data_count)
{
    // 20 data give 400 / 20 = 20 starts, 5 data give 80, cut to 60, and 100 data give 4, raised to
    // 10. The max avoids dividing by zero.
    const std::size_t affordable = refinement_start_budget / std::max<std::size_t>(data_count, 1);
    return int(std::clamp<std::size_t>(affordable, refinement_starts, most_refinement_starts));
}

std::vector<StressState> distinct_starts(const StressGrid& ranked, int count)
{
    std::vector<StressState> starts;
    // The grid must be sorted with its best state last. Fewer than count states come back if the
    // grid runs out.
    for (int k = grid_point_count - 1; k >= 0 && int(starts.size()) < count; --k) {
        const StressState s = state_of(ranked[std::size_t(k)]);
        if (std::all_of(starts.begin(), starts.end(), [&](const StressState& t) { return distinct(s, t); }))
            starts.push_back(s);
    }
    return starts;
}

namespace {

// Nelder-Mead searches from start, each restarted at the best point of the
// one before, until a restart gains too little.
Refinement search_from(const StressState& start, const std::vector<PlaneSlip>& data, DoubleWeightFunction w,
                       const RefinementTolerances& tolerances, const SearchTolerances& until,
                       const std::atomic<bool>* stop)
{
    Search search(start, data, w, tolerances, until);
    Vertex best{{0.0, 0.0, 0.0, start.phi}, 0.0};
    best.cost = search.cost(best.x);
    // Each restart builds a fresh full-size simplex around the best point, which can move on where
    // a collapsed one stalled.
    for (int restart = 0; restart <= tolerances.max_restarts && !search.spent() && !stop_asked(stop); ++restart) {
        const Vertex next = search.minimise(best);
        // With the screening share of 1e-4 and an objective of 20, a restart must gain more than
        // 0.002 to earn another.
        const bool gained = best.cost - next.cost > until.relative_gain * std::fabs(best.cost);
        best = next;
        if (!gained)
            break;
    }
    return {state_at(start, best.x), -best.cost, search.evaluations()};
}

} // namespace

Refinement refine(const StressGrid& ranked, const std::vector<PlaneSlip>& data, DoubleWeightFunction w, int threads,
                  const RefinementTolerances& tolerances, const std::atomic<bool>* stop)
{
    const int count = tolerances.starts > 0 ? tolerances.starts : refinement_start_count(data.size());
    const std::vector<StressState> starts = distinct_starts(ranked, count);
    std::vector<Refinement> screened(starts.size());
    std::atomic<std::size_t> next{0};
    run_on_threads(thread_count(threads, starts.size()), [&](int) {
        for (std::size_t i; !stop_asked(stop) && (i = next.fetch_add(1)) < starts.size();)
            screened[i] = search_from(starts[i], data, w, tolerances, tolerances.screening, stop);
    });
    // Has to come before the results are read, as a stop leaves slots unfilled.
    stop_if_asked(stop);
    std::size_t best = 0;
    int evaluations = 0;
    for (std::size_t i = 0; i < screened.size(); ++i) {
        evaluations += screened[i].evaluations;
        if (screened[i].objective > screened[best].objective)
            best = i;
    }
    // The screened state becomes the new origin, so the polish starts again from a zero rotation.
    Refinement r = search_from(screened[best].state, data, w, tolerances, tolerances.polish, stop);
    stop_if_asked(stop);
    // The polish starts at the screened state, and keeps it unless better.
    if (r.objective < screened[best].objective)
        r = screened[best];
    r.evaluations += evaluations;
    return r;
}

} // namespace tarsel::answer
