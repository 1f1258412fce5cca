/*
 * Scores grid points against data one pair at a time: the shear direction a tensor predicts is
 * compared with the slip, and the weighted angle becomes one byte. The table must be sized by
 * fill_fitness_table before estimate_fitness_reference writes it unchecked. total_fitness then
 * sums each point's row into the grid.
 */
#include "fitness.h"

#include "common/rounding.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tarsel {

DirectionCosines predicted_slip_direction(const float tensor[9], DirectionCosines n)
{
    const double nn[3] = {n.x, n.y, n.z};
    float t[3];
    for (int r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (int c = 0; c < 3; ++c)
            sum = sum + double(tensor[c * 3 + r]) * nn[c];
        // The fast kernels form this same float traction, so another order of adding or a later
        // rounding would break the bit-for-bit match.
        t[r] = float(sum);
    }
    const DirectionCosines shear = project_onto_plane(n, {t[0], t[1], t[2]});
    return normalize_vector(shear);
}

double misfit_cosine(DirectionCosines a, DirectionCosines b)
{
    const DirectionCosines u = normalize_vector(a);
    const DirectionCosines v = normalize_vector(b);
    double q = 0.0 + double(u.x) * v.x;
    q = q + double(u.y) * v.y;
    q = q + double(u.z) * v.z;
    // Rounding can carry the sum just past 1, where acos would give NaN.
    if (q > 1.0)
        q = 1.0;
    else if (q < -1.0)
        q = -1.0;
    return q;
}

float angle_between_vectors(DirectionCosines a, DirectionCosines b)
{
    return float(std::acos(misfit_cosine(a, b)));
}

std::int8_t fitness_entry(double weight)
{
    // Weight 1 gives 100, 0.25 gives -50 and 0 gives -100.
    return std::int8_t(round_half_away(weight * 200.0 - 100.0));
}

void fill_fitness_table(FitnessTable& table, int data_count)
{
    const std::size_t size = std::size_t(grid_point_count) * std::size_t(data_count < 0 ? 0 : data_count);
    if (table.empty())
        table.resize(size);
    else
        table.assign(size, 0);
}

void estimate_fitness_reference(const StressGrid& grid, const FaultSlipData& data, WeightFunction w,
                                FitnessTable& table)
{
    std::size_t e = 0;
    for (const FaultSlipDatum& datum : data)
        for (const StressGridPoint& g : grid) {
            const DirectionCosines d = predicted_slip_direction(g.tensor, datum.normal);
            const float x = angle_between_vectors(d, datum.slip);
            table[e++] = fitness_entry(w(x));
        }
}

void total_fitness(StressGrid& grid, const FitnessTable& table, int data_count)
{
    for (std::size_t k = 0; k < grid.size(); ++k) {
        // At most 32767 entries of 100 sum to 3276700, well within 32 bits.
        std::int32_t sum = 0;
        for (int j = 0; j < data_count; ++j)
            sum += table[k + std::size_t(j) * grid_point_count];
        grid[k].fitness = sum;
    }
}

} // namespace tarsel
