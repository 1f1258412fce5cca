/*
 * Finds each datum's nearest state by misfit angle, then makes null sets by drawing those misfits
 * again around the shear directions the states predict. Both steps rest on reduced tensors and on
 * the shear part of the traction. The nearest indices given to the simulation must come from the
 * same data and states, since they choose the tensor and the pool of misfits.
 */
#include "states/simulation.h"

#include "answer/misfit.h"
#include "answer/random.h"

#include <cmath>
#include <numbers>

namespace tarsel::states {

using geometry::Vector;

namespace {

double uniform(answer::Xoshiro256& random)
{
    // The top 53 bits fill a double's precision exactly, giving 0 up to but never reaching 1.
    return double(random.next() >> 11) * 0x1p-53;
}

Vector shear_on(const geometry::Matrix& t, Vector n)
{
    const Vector traction = t * n;
    // Removing the normal part this way needs n of unit length.
    return traction - geometry::dot(n, traction) * n;
}

} // namespace

Nearest nearest_of(const std::vector<answer::PlaneSlip>& data, const std::vector<answer::StressState>& states)
{
    std::vector<geometry::Matrix> tensors;
    for (const answer::StressState& s : states)
        tensors.push_back(answer::reduced_tensor(s));
    Nearest nearest{std::vector<int>(data.size(), -1), std::vector<double>(data.size(), 0.0)};
    for (std::size_t j = 0; j < data.size(); ++j)
        for (std::size_t i = 0; i < tensors.size(); ++i) {
            if (geometry::length(shear_on(tensors[i], data[j].normal)) < answer::no_shear_limit)
                continue;
            const double m = answer::misfit_angle(tensors[i], data[j]);
            // Misfits start at 0, so the first state with shear is let in by the -1; the strict
            // comparison then keeps the earlier on a tie. Where the state stays -1, the misfit of
            // 0 means nothing.
            if (nearest.state[j] < 0 || m < nearest.misfit[j]) {
                nearest.misfit[j] = m;
                nearest.state[j] = int(i);
            }
        }
    return nearest;
}

std::vector<int> nearest_states(const FaultSlipData& data, const std::vector<answer::StressState>& states)
{
    return nearest_of(answer::plane_slips_of(data), states).state;
}

FaultSlipData simulated_data(const FaultSlipData& data, const std::vector<answer::StressState>& states,
                             const std::vector<int>& nearest, std::uint64_t seed, std::uint64_t stream)
{
    std::vector<geometry::Matrix> tensors;
    for (const answer::StressState& s : states)
        tensors.push_back(answer::reduced_tensor(s));
    // Each state's own misfits, the scatter its data show.
    std::vector<std::vector<double>> misfits(states.size());
    for (std::size_t j = 0; j < data.size(); ++j)
        if (nearest[j] >= 0)
            misfits[std::size_t(nearest[j])].push_back(
                answer::misfit_angle(tensors[std::size_t(nearest[j])], answer::plane_slip_of(data[j])));
    answer::Xoshiro256 random(seed, stream);
    FaultSlipData simulated = data;
    for (std::size_t j = 0; j < data.size(); ++j) {
        if (nearest[j] < 0)
            continue;
        // Never empty here: this datum put its own misfit in.
        const std::vector<double>& pool = misfits[std::size_t(nearest[j])];
        const double misfit = pool[random.below(std::uint32_t(pool.size()))];
        const double turn = uniform(random) < 0.5 ? -misfit : misfit;
        const answer::PlaneSlip p = answer::plane_slip_of(data[j]);
        const Vector s = geometry::unit(shear_on(tensors[std::size_t(nearest[j])], p.normal));
        // s and the cross product are perpendicular unit vectors in the plane, so slip keeps unit
        // length: a turn of 30 degrees gives 0.866 s + 0.5 of the other.
        const Vector slip = std::cos(turn) * s + std::sin(turn) * geometry::cross(p.normal, s);
        simulated[j].slip = {float(slip.x), float(slip.y), float(slip.z)};
    }
    return simulated;
}

} // namespace tarsel::states
