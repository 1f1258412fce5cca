// What the kernels read, made from the data and the grid, and what they may
// be given.
#include "fast_fill/kernel.h"

#include "fault_data.h"
#include "orientation.h"
#include "stress_grid.h"

#include <cmath>

namespace tarsel {

// Keeps the slip and normal in the form the block kernels need. With s = t - (n . t) n, s . v
// equals t . w for w = v - (n . v) n, and |s|^2 equals |t|^2 - (2 - |n|^2) (n . t)^2, so neither
// relies on the float normal having length exactly 1.
kernel::Datum kernel::kernel_datum(const FaultSlipDatum& f)
{
    const DirectionCosines u = normalize_vector(f.slip);
    // The slip in cells: times a power of 2, so exactly.
    const double v[3] = {u.x * cells_per_unit, u.y * cells_per_unit, u.z * cells_per_unit};
    const double n[3] = {f.normal.x, f.normal.y, f.normal.z};
    const double nv = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    return {{n[0], n[1], n[2]},
            {v[0] - nv * n[0], v[1] - nv * n[1], v[2] - nv * n[2]},
            2.0 - (n[0] * n[0] + n[1] * n[1] + n[2] * n[2])};
}

// Unlike kernel_datum, this keeps v and n . v apart, because the orientation kernels combine them
// with each axis's own a and bn. The parameter hides the constant of the same name, so the slip is
// in the caller's cells; d carries the factor for orientation_cosine to divide out.
kernel::OrientationDatum kernel::orientation_datum(const FaultSlipDatum& f, double cells_per_unit)
{
    const DirectionCosines u = normalize_vector(f.slip);
    // The slip in cells: times a power of 2, so exactly.
    OrientationDatum d{{f.normal.x, f.normal.y, f.normal.z},
                       {u.x * cells_per_unit, u.y * cells_per_unit, u.z * cells_per_unit},
                       0.0,
                       0.0,
                       cells_per_unit};
    d.nv = d.n[0] * d.v[0] + d.n[1] * d.v[1] + d.n[2] * d.v[2];
    d.kappa = 2.0 - (d.n[0] * d.n[0] + d.n[1] * d.n[1] + d.n[2] * d.n[2]);
    return d;
}

// Succeeds only for a full block laid out orientation by orientation, with ratio i of orientation
// o at o * ratios_per_orientation + i. On false, b may be partly written and must not be used;
// plan_block then fills rows for the block kernel instead.
bool kernel::orientation_block(const StressGridPoint* points, int count, OrientationBlock& b)
{
    if (count != block_size)
        return false;
    for (int o = 0; o < orientations_per_block; ++o) {
        const StressGridPoint* g = points + o * ratios_per_orientation;
        // The axes below come from g[0] alone, so all the angles must match it exactly; a NaN
        // angle compares unequal and rejects the block.
        for (int i = 1; i < ratios_per_orientation; ++i)
            if (g[i].euler_theta != g[0].euler_theta || g[i].euler_phi != g[0].euler_phi ||
                g[i].euler_psi != g[0].euler_psi)
                return false;
        const RotationMatrix r = euler_rotation_matrix(g[0].euler_theta, g[0].euler_phi, g[0].euler_psi);
        const double c0[3] = {r.m[0][0], r.m[0][1], r.m[0][2]};
        const double c1[3] = {r.m[1][0], r.m[1][1], r.m[1][2]};
        // Orientation is the last index, so a vector load at o takes the same component of
        // consecutive orientations.
        for (int k = 0; k < 3; ++k) {
            b.c0[k][o] = c0[k];
            b.c1[k][o] = c1[k];
        }
        b.c0c0[o] = c0[0] * c0[0] + c0[1] * c0[1] + c0[2] * c0[2];
        b.c1c1[o] = c1[0] * c1[0] + c1[1] * c1[1] + c1[2] * c1[2];
        b.c0c1[o] = c0[0] * c1[0] + c0[1] * c1[1] + c0[2] * c1[2];
        // How far each point's float tensor lies from c0 c0^T + R c1 c1^T.
        double mismatch = 0.0, largest_ratio = 0.0;
        for (int i = 0; i < ratios_per_orientation; ++i) {
            const double R = g[i].stress_ratio;
            double squares = 0.0;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    const double ideal = c0[row] * c0[col] + R * c1[row] * c1[col];
                    // Tensors are stored by column: row 1, column 2 is entry 7.
                    const double e = double(g[i].tensor[col * 3 + row]) - ideal;
                    squares += e * e;
                }
            // Written so that a NaN is kept.
            if (!(std::sqrt(squares) <= mismatch))
                mismatch = std::sqrt(squares);
            if (!(std::fabs(R) <= largest_ratio))
                largest_ratio = std::fabs(R);
            b.ratio[i][o] = R;
        }
        if (!std::isfinite(mismatch) || !std::isfinite(largest_ratio))
            return false;
        // Room for the roundings of the ideal tensor and of the norm.
        b.mismatch[o] = mismatch * (1 + 0x1p-40) + 0x1p-49 * (1 + largest_ratio) + tensor_mismatch_floor;
        b.largest_ratio[o] = largest_ratio;
    }
    return true;
}

// A NaN normal fails the comparison. score_block sends a rejected datum to the exact cosine.
bool kernel::datum_in_range(const FaultSlipDatum& f)
{
    const double n2 =
        double(f.normal.x) * f.normal.x + double(f.normal.y) * f.normal.y + double(f.normal.z) * f.normal.z;
    return std::fabs(n2 - 1.0) <= max_normal_length_error && std::isfinite(f.slip.x) && std::isfinite(f.slip.y) &&
           std::isfinite(f.slip.z);
}

// The negated comparison also rejects NaN. One rejected tensor takes its whole block off the
// kernels in plan_block.
bool kernel::tensor_in_range(const float tensor[9])
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(tensor[i]) <= max_tensor_entry))
            return false;
    return true;
}

} // namespace tarsel
