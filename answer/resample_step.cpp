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

constexpr Point differences = {step_turn, step_turn, step_turn, step_phi};

// The state at x from base: its axes turned by the rotation vector x[0..2]
// (made exactly orthonormal again), Phi the fold of base Phi + x[3].
StressState state_at(const StressState& base, const Point& x)
{
    const StressState turned = rotated(base, rotation_of_vector({x[0], x[1], x[2]}));
    StressState s;
    s.sigma1 = geometry::unit(turned.sigma1);
    s.sigma2 = geometry::unit(turned.sigma2 - geometry::dot(turned.sigma2, s.sigma1) * s.sigma1);
    s.sigma3 = geometry::cross(s.sigma1, s.sigma2);
    s.phi = folded_phi(base.phi + x[3]);
    return s;
}

Point along(int i, double a, int j = 0, double b = 0.0)
{
    Point x{};
    x[std::size_t(i)] += a * differences[std::size_t(i)];
    x[std::size_t(j)] += b * differences[std::size_t(j)];
    return x;
}

// Phi a difference step inside [0, 1]: at 0 and 1 the fold makes every
// central difference in Phi vanish.
StressState inside(StressState s)
{
    s.phi = std::clamp(s.phi, step_phi, 1.0 - step_phi);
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

} // namespace

double objective_of(const StressState& state, const Draws& draws, DoubleWeightFunction w)
{
    const geometry::Matrix t = reduced_tensor(state);
    double sum = 0.0;
    for (std::size_t j = 0; j < draws.data.size(); ++j)
        sum += draws.counts[j] * w(misfit_angle(t, draws.data[j]));
    return sum;
}

Curvature curvature_at(const StressState& state, const std::vector<PlaneSlip>& data, DoubleWeightFunction w)
{
    const Draws all{data, std::vector<double>(data.size(), 1.0)};
    const StressState base = inside(state);
    const auto f = [&](const Point& x) { return objective_of(state_at(base, x), all, w); };
    const double f0 = f({});
    // Minus the second derivatives: positive where the objective bends down.
    Square m{};
    for (int i = 0; i < 4; ++i) {
        const double hi = differences[std::size_t(i)];
        m[std::size_t(i)][std::size_t(i)] = -(f(along(i, 1.0)) - 2.0 * f0 + f(along(i, -1.0))) / (hi * hi);
        for (int j = i + 1; j < 4; ++j) {
            const double hj = differences[std::size_t(j)];
            const double d = f(along(i, 1.0, j, 1.0)) - f(along(i, 1.0, j, -1.0)) - f(along(i, -1.0, j, 1.0)) +
                             f(along(i, -1.0, j, -1.0));
            m[std::size_t(i)][std::size_t(j)] = m[std::size_t(j)][std::size_t(i)] = -d / (4.0 * hi * hj);
        }
    }
    Point values;
    Square v;
    symmetric_eigen(m, values, v);
    const double largest = std::max({values[0], values[1], values[2], values[3], 0.0});
    Curvature c;
    for (std::size_t k = 0; k < 4; ++k) {
        // A direction bending a millionth of the steepest moves the state
        // by the noise of the differences alone.
        if (!(values[k] > 1e-6 * largest))
            continue;
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j)
                c.inverse[i][j] += v[i][k] * v[j][k] / values[k];
    }
    return c;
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

StressState stepped_state(const StressState& grid_best, const Draws& draws, DoubleWeightFunction w,
                          const Curvature& curvature)
{
    // Not from the refined state: there the sum of misfit angles of the
    // whole data bends sharply (some data fit it exactly), and a resample
    // started on that bend stays on it, as if every resample agreed.
    StressState s = inside(grid_best);
    double fs = objective_of(s, draws, w);
    if (s.phi != grid_best.phi)
        if (const double f = objective_of(grid_best, draws, w); f > fs) {
            s = grid_best;
            fs = f;
        }
    for (int step = 0; step < newton_steps; ++step) {
        const StressState base = inside(s);
        Point g;
        for (int i = 0; i < 4; ++i)
            g[std::size_t(i)] = (objective_of(state_at(base, along(i, 1.0)), draws, w) -
                                 objective_of(state_at(base, along(i, -1.0)), draws, w)) /
                                (2.0 * differences[std::size_t(i)]);
        Point dx{};
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j)
                dx[i] += curvature.inverse[i][j] * g[j];
        bool gained = false;
        for (int halving = 0; halving < 4 && !gained; ++halving) {
            const StressState next = state_at(base, dx);
            const double fn = objective_of(next, draws, w);
            if (fn > fs) {
                s = next;
                fs = fn;
                gained = true;
            }
            for (double& d : dx)
                d /= 2.0;
        }
        if (!gained)
            break;
    }
    return s;
}

std::vector<StressState> stepped_states(const StressState& refined, const std::vector<StressState>& bests,
                                        const std::vector<PlaneSlip>& data, DoubleWeightFunction w,
                                        std::uint64_t seed, int threads)
{
    const Curvature curvature = curvature_at(refined, data, w);
    std::vector<StressState> stepped(bests.size());
    std::atomic<std::size_t> next{0};
    run_on_threads(thread_count(threads, bests.size()), [&](int) {
        for (std::size_t r; (r = next.fetch_add(1)) < bests.size();)
            stepped[r] = stepped_state(bests[r], draws_of(data, seed, r), w, curvature);
    });
    return stepped;
}

} // namespace tarsel::answer
