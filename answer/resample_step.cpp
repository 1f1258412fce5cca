#include "answer/resample_step.h"

#include "answer/refine.h"
#include "answer/resampling.h"
#include "common/threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tarsel::answer {

namespace {

using Point = std::array<double, 4>;
using Square = std::array<std::array<double, 4>, 4>;

// The state at x from base: its axes turned by the rotation vector x[0..2],
// Phi the fold of base Phi + x[3].
StressState state_at(const StressState& base, const Point& x)
{
    return turned_state(base, {x[0], x[1], x[2]}, base.phi + x[3]);
}

// Phi a little inside [0, 1]: at 0 and 1 the fold makes every residual's
// slope in Phi vanish.
StressState inside(StressState s)
{
    s.phi = std::clamp(s.phi, phi_margin, 1.0 - phi_margin);
    return s;
}

// Eigenvalues and eigenvectors (columns of v) of a symmetric matrix, by
// Jacobi rotations.
void symmetric_eigen(Square a, Point& values, Square& v)
{
    v = {};
    for (int i = 0; i < 4; ++i)
        v[std::size_t(i)][std::size_t(i)] = 1.0;
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q)
                off += a[std::size_t(p)][std::size_t(q)] * a[std::size_t(p)][std::size_t(q)];
        if (off < 1e-30)
            break;
        for (std::size_t p = 0; p < 4; ++p)
            for (std::size_t q = p + 1; q < 4; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (std::size_t k = 0; k < 4; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (std::size_t k = 0; k < 4; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (std::size_t k = 0; k < 4; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    for (std::size_t i = 0; i < 4; ++i)
        values[i] = a[i][i];
}

// The rotation vector (radians) of a rotation matrix.
geometry::Vector rotation_vector_of(const geometry::Matrix& m)
{
    const double c = std::clamp((m.m[0][0] + m.m[1][1] + m.m[2][2] - 1.0) / 2.0, -1.0, 1.0);
    const geometry::Vector twice_sine_axis{m.m[2][1] - m.m[1][2], m.m[0][2] - m.m[2][0], m.m[1][0] - m.m[0][1]};
    const double twice_sine = std::sqrt(geometry::dot(twice_sine_axis, twice_sine_axis));
    if (twice_sine < 1e-12)
        return {0.0, 0.0, 0.0};
    return (std::acos(c) / twice_sine) * twice_sine_axis;
}

// The least turn from from's frame to that of to as a rotation vector: the
// axes are lines, so those of to are taken at their ends nearer from's
// (sigma2 completing the right-handed frame).
geometry::Vector least_turn(const StressState& from, const StressState& to)
{
    const geometry::Vector s1 = geometry::dot(to.sigma1, from.sigma1) < 0.0 ? -to.sigma1 : to.sigma1;
    const geometry::Vector s3 = geometry::dot(to.sigma3, from.sigma3) < 0.0 ? -to.sigma3 : to.sigma3;
    const geometry::Vector s2 = geometry::cross(s3, s1);
    // The turn from one frame to the other: the sum of a_k r_k^T.
    const geometry::Vector a[3] = {s1, s2, s3}, r[3] = {from.sigma1, from.sigma2, from.sigma3};
    geometry::Matrix m{};
    for (int k = 0; k < 3; ++k) {
        const double ak[3] = {a[k].x, a[k].y, a[k].z}, rk[3] = {r[k].x, r[k].y, r[k].z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.m[i][j] += ak[i] * rk[j];
    }
    return rotation_vector_of(m);
}

} // namespace

double small_sample_share(std::size_t data_count)
{
    return std::sqrt(std::max(0.0, 1.0 - small_sample_data / double(std::max<std::size_t>(data_count, 1))));
}

StressState towards(const StressState& refined, const StressState& s, double share)
{
    if (share == 1.0)
        return s;
    StressState t = rotated(refined, rotation_of_vector(share * least_turn(refined, s)));
    t.sigma3 = geometry::cross(t.sigma1, t.sigma2);
    t.phi = std::clamp(refined.phi + share * (s.phi - refined.phi), 0.0, 1.0);
    return t;
}

namespace {

// A datum's misfit with the sign of the turn from the predicted slip to
// the measured one about the plane's normal (its residual, smooth where
// the misfit itself bends), and its shear stress, which sets the share of
// its weight the shear rule leaves it (shear_share: none below
// no_shear_limit, as in the refinement).
struct Residual {
    double r = 0.0, tau = 0.0;
};
Residual residual_of(const geometry::Matrix& t, const PlaneSlip& p)
{
    const double x = misfit_angle(t, p);
    const geometry::Vector traction = t * p.normal;
    const geometry::Vector shear = traction - geometry::dot(traction, p.normal) * p.normal;
    const double sign = geometry::dot(geometry::cross(shear, p.slip), p.normal) < 0.0 ? -1.0 : 1.0;
    return {sign * x, std::sqrt(geometry::dot(shear, shear))};
}

} // namespace

double objective_of(const StressState& state, const Draws& draws, DoubleWeightFunction w)
{
    const geometry::Matrix t = reduced_tensor(state);
    double sum = 0.0;
    for (std::size_t j = 0; j < draws.data.size(); ++j) {
        const Residual e = residual_of(t, draws.data[j]);
        sum += draws.counts[j] * shear_share(e.tau) * w(std::fabs(e.r));
    }
    return sum;
}

Draws draws_of(const std::vector<PlaneSlip>& data, std::uint64_t seed, std::uint64_t resample)
{
    std::vector<std::int16_t> counts(data.size());
    draw_counts(seed, resample, data.size(), counts.data());
    Draws d;
    for (std::size_t j = 0; j < data.size(); ++j)
        if (counts[j] > 0) {
            d.data.push_back(data[j]);
            d.counts.push_back(double(counts[j]));
        }
    return d;
}

namespace {

// The residuals and shear stresses at s, and the objective there from the
// same misfits.
double residuals(const StressState& s, const Draws& draws, DoubleWeightFunction w, std::vector<double>& r,
                 std::vector<double>& taus)
{
    const geometry::Matrix t = reduced_tensor(s);
    double sum = 0.0;
    for (std::size_t j = 0; j < draws.data.size(); ++j) {
        const Residual e = residual_of(t, draws.data[j]);
        r[j] = e.r;
        taus[j] = e.tau;
        sum += draws.counts[j] * shear_share(e.tau) * w(std::fabs(e.r));
    }
    return sum;
}

// The residuals' and the shear stresses' derivatives at base by forward
// differences, a column per parameter; r and taus their values at base.
Derivatives derivatives_at(const StressState& base, const Draws& draws, DoubleWeightFunction w,
                           const std::vector<double>& r, const std::vector<double>& taus)
{
    const std::size_t n = draws.data.size();
    Derivatives d;
    for (std::size_t i = 0; i < 4; ++i) {
        Point x{};
        x[i] = jacobian_step;
        std::vector<double>&column = d.residual[i], &tau_column = d.tau[i];
        column.resize(n);
        tau_column.resize(n);
        residuals(state_at(base, x), draws, w, column, tau_column);
        for (std::size_t j = 0; j < n; ++j) {
            column[j] = (column[j] - r[j]) / jacobian_step;
            tau_column[j] = (tau_column[j] - taus[j]) / jacobian_step;
        }
    }
    return d;
}

// How much a residual of x counts in the least squares that stand in for
// the weights near x: minus the weight's slope over x (the weight as a
// function of x squared, touched from below).
double irls_weight(DoubleWeightFunction w, double x)
{
    x = std::max(std::fabs(x), least_residual);
    constexpr double d = 1e-6;
    return std::max(0.0, (w(x - d) - w(x + d)) / (2.0 * d) / x);
}

// The slope of shear_share in tau.
double shear_share_slope(double tau)
{
    if (!(tau > no_shear_limit && tau < full_shear))
        return 0.0;
    const double t = (tau - no_shear_limit) / (full_shear - no_shear_limit);
    return 6.0 * t * (1.0 - t) / (full_shear - no_shear_limit);
}

// The step to the best of the objective's model: the least squares of
// residuals r, each counted count times share times its reweighting, and
// the shares' own slope. A plane in the shear rule's ramp gains
// count w(|r|) from each unit of share, so its term's gradient holds that
// times the share's slope; without it the steps would miss the pull of
// the planes that a turn takes into the ramp or out of it, which the
// refinement feels, and the resampled states would scatter otherwise than
// the refined state does.
Point gauss_newton_step(const Derivatives& d, const std::vector<double>& r, const std::vector<double>& counts,
                        const std::vector<double>& taus, DoubleWeightFunction w)
{
    Square m{};
    Point b{};
    for (std::size_t j = 0; j < r.size(); ++j) {
        const double share = shear_share(taus[j]);
        if (share == 0.0)
            continue;
        if (const double slope = shear_share_slope(taus[j]); slope != 0.0)
            for (std::size_t i = 0; i < 4; ++i)
                b[i] += counts[j] * w(std::fabs(r[j])) * slope * d.tau[i][j];
        const double weight = counts[j] * share * irls_weight(w, r[j]);
        if (weight == 0.0)
            continue;
        for (std::size_t i = 0; i < 4; ++i) {
            b[i] -= weight * d.residual[i][j] * r[j];
            for (std::size_t k = i; k < 4; ++k)
                m[i][k] += weight * d.residual[i][j] * d.residual[k][j];
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < i; ++k)
            m[i][k] = m[k][i];
    Point values;
    Square v;
    symmetric_eigen(m, values, v);
    const double largest = std::max({values[0], values[1], values[2], values[3], 0.0});
    Point dx{};
    for (std::size_t k = 0; k < 4; ++k) {
        // A direction that moves no residual (the turn about sigma1 at
        // Phi 0) takes no step.
        if (!(values[k] > 1e-9 * largest))
            continue;
        double along_k = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
            along_k += v[i][k] * b[i];
        for (std::size_t i = 0; i < 4; ++i)
            dx[i] += v[i][k] * along_k / values[k];
    }
    return dx;
}

// The steps themselves, from x (the parameters from the base the
// derivatives were taken at; r and taus the residuals and shear stresses
// there, f the objective): each the step of gauss_newton_step, halved up
// to three times until the objective gains. objective_at(x, r, taus) gives
// the residuals and shear stresses at x and the objective. Returns where
// they end.
template <class ObjectiveAt>
Point reweighted_steps(Point x, double f, std::vector<double>& r, std::vector<double>& taus, const Derivatives& d,
                       const std::vector<double>& counts, DoubleWeightFunction w, const ObjectiveAt& objective_at)
{
    std::vector<double> next_r(r.size()), next_taus(taus.size());
    for (int step = 0; step < irls_steps; ++step) {
        Point dx = gauss_newton_step(d, r, counts, taus, w);
        bool gained = false;
        double moved = 0.0;
        for (int halving = 0; halving < 4 && !gained; ++halving) {
            Point next = x;
            for (std::size_t i = 0; i < 4; ++i)
                next[i] += dx[i];
            const double fn = objective_at(next, next_r, next_taus);
            if (fn > f) {
                x = next;
                f = fn;
                r.swap(next_r);
                taus.swap(next_taus);
                gained = true;
                for (double d : dx)
                    moved = std::max(moved, std::fabs(d));
            }
            for (double& d : dx)
                d /= 2.0;
        }
        if (!gained || moved < least_step)
            break;
    }
    return x;
}

// The parameters of s from base: the least turn from base's frame to that
// of s (its axes taken as lines) as a rotation vector, and Phi's
// difference.
Point offset_of(const StressState& base, const StressState& s)
{
    const geometry::Vector v = least_turn(base, s);
    return {v.x, v.y, v.z, s.phi - base.phi};
}

} // namespace

StressState stepped_state(const StressState& grid_best, const Draws& draws, DoubleWeightFunction w)
{
    const std::size_t n = draws.data.size();
    std::vector<double> r(n), taus(n);
    // From the grid state, never from the refined state: there some data
    // fit exactly, and resamples started there stay too near it (the 68%
    // cones then held the truth in as few as 54% of sets).
    const StressState base = inside(grid_best);
    double f = residuals(base, draws, w, r, taus);
    // The derivatives once, at the start (Phi inside [0, 1]): the steps
    // stay within a few degrees, where they hardly change.
    const Derivatives d = derivatives_at(base, draws, w, r, taus);
    Point x{};
    if (base.phi != grid_best.phi) {
        std::vector<double> grid_r(n), grid_taus(n);
        if (const double g = residuals(grid_best, draws, w, grid_r, grid_taus); g > f) {
            x[3] = grid_best.phi - base.phi;
            f = g;
            r.swap(grid_r);
            taus.swap(grid_taus);
        }
    }
    x = reweighted_steps(x, f, r, taus, d, draws.counts, w,
                         [&](const Point& at, std::vector<double>& rr, std::vector<double>& ss) {
                             return residuals(state_at(base, at), draws, w, rr, ss);
                         });
    return state_at(base, x);
}

Linearised linearised_at(const StressState& refined, const std::vector<PlaneSlip>& data, DoubleWeightFunction w)
{
    Linearised l;
    l.base = inside(refined);
    Draws all{data, std::vector<double>(data.size(), 1.0)};
    l.residuals.resize(data.size());
    l.taus.resize(data.size());
    residuals(l.base, all, w, l.residuals, l.taus);
    l.derivatives = derivatives_at(l.base, all, w, l.residuals, l.taus);
    l.near_rise.resize(data.size());
    for (std::size_t j = 0; j < data.size(); ++j) {
        double squared = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
            squared += l.derivatives.tau[i][j] * l.derivatives.tau[i][j];
        l.near_rise[j] = l.taus[j] - linear_reach * std::sqrt(squared) < full_shear;
    }
    return l;
}

StressState linearised_step(const Linearised& l, const StressState& grid_best, const std::int16_t* counts,
                            DoubleWeightFunction w)
{
    // The drawn data's residuals, shear stresses and their derivatives at
    // the base, each datum counted as often as drawn: first those whose
    // shear stress the steps may bring into the rule's rise, then the
    // others, whose share stays whole and whose shear stress is not
    // modelled.
    std::size_t n = 0, near = 0;
    for (std::size_t j = 0; j < l.residuals.size(); ++j)
        if (counts[j] > 0) {
            ++n;
            near += l.near_rise[j];
        }
    std::vector<double> r0(n), tau0(n), weights(n);
    Derivatives d;
    for (std::size_t i = 0; i < 4; ++i) {
        d.residual[i].resize(n);
        d.tau[i].resize(n);
    }
    for (std::size_t j = 0, k_near = 0, k_far = near; j < l.residuals.size(); ++j)
        if (counts[j] > 0) {
            const std::size_t k = l.near_rise[j] ? k_near++ : k_far++;
            r0[k] = l.residuals[j];
            tau0[k] = l.taus[j];
            weights[k] = double(counts[j]);
            for (std::size_t i = 0; i < 4; ++i) {
                d.residual[i][k] = l.derivatives.residual[i][j];
                d.tau[i][k] = l.derivatives.tau[i][j];
            }
        }
    // The residuals and shear stresses of the model at x.
    const auto objective_at = [&](const Point& x, std::vector<double>& r, std::vector<double>& taus) {
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j)
            r[j] = r0[j] + d.residual[0][j] * x[0] + d.residual[1][j] * x[1] + d.residual[2][j] * x[2] +
                   d.residual[3][j] * x[3];
        for (std::size_t j = 0; j < near; ++j) {
            taus[j] = tau0[j] + d.tau[0][j] * x[0] + d.tau[1][j] * x[1] + d.tau[2][j] * x[2] + d.tau[3][j] * x[3];
            sum += weights[j] * shear_share(taus[j]) * w(std::fabs(r[j]));
        }
        for (std::size_t j = near; j < n; ++j) {
            taus[j] = full_shear; // whole, and no slope
            sum += weights[j] * w(std::fabs(r[j]));
        }
        return sum;
    };
    const Point x0 = offset_of(l.base, grid_best);
    std::vector<double> r(n), taus(n);
    const double f = objective_at(x0, r, taus);
    return state_at(l.base, reweighted_steps(x0, f, r, taus, d, weights, w, objective_at));
}

StressState checked_linearised_step(const Linearised& l, const StressState& grid_best, const Draws& draws,
                                    const std::int16_t* counts, DoubleWeightFunction w)
{
    const StressState s = linearised_step(l, grid_best, counts, w);
    // Now and then a datum's residual bends away from its line within the
    // resample's reach, and the model's best scores below the grid state
    // on the resample's own objective: the exact steps then.
    if (objective_of(s, draws, w) >= objective_of(grid_best, draws, w))
        return s;
    return stepped_state(grid_best, draws, w);
}

std::vector<StressState> stepped_states(const StressState& refined, const std::vector<StressState>& bests,
                                        const std::vector<PlaneSlip>& data, DoubleWeightFunction w, std::uint64_t seed,
                                        int threads)
{
    const double share = small_sample_share(data.size());
    const bool linear = data.size() >= linearised_from;
    const Linearised l = linear ? linearised_at(refined, data, w) : Linearised{};
    std::vector<StressState> stepped(bests.size());
    std::atomic<std::size_t> next{0};
    run_on_threads(thread_count(threads, bests.size()), [&](int) {
        std::vector<std::int16_t> counts(data.size());
        for (std::size_t r; (r = next.fetch_add(1)) < bests.size();) {
            if (linear) {
                draw_counts(seed, r, data.size(), counts.data());
                const StressState s =
                    data.size() < checked_below
                        ? checked_linearised_step(l, bests[r], draws_of(data, seed, r), counts.data(), w)
                        : linearised_step(l, bests[r], counts.data(), w);
                stepped[r] = towards(refined, s, share);
            } else
                stepped[r] = towards(refined, stepped_state(bests[r], draws_of(data, seed, r), w), share);
        }
    });
    return stepped;
}

} // namespace tarsel::answer
