// The inner loops for any processor, one point at a time. They divide by
// the correctly rounded square root of |s|^2: with the division, two
// roundings, a relative error below 2^-52 where kernel.h allows 2^-26
// (block kernels) and 2^-27 (orientation kernels); the pair kernel's bound
// counts on it.
#include "fast_fill/kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarsel::kernel {

namespace {

// One point's approximate cosine times cells_per_unit, NaN when it fails
// the guard. T holds T(r, c) at T[c * 3 + r].
double scaled_cosine(const double T[9], const Datum& d)
{
    // The traction as the reference rounds it.
    const double t0 = float(T[0] * d.n[0] + T[3] * d.n[1] + T[6] * d.n[2]);
    const double t1 = float(T[1] * d.n[0] + T[4] * d.n[1] + T[7] * d.n[2]);
    const double t2 = float(T[2] * d.n[0] + T[5] * d.n[1] + T[8] * d.n[2]);
    const double nt = d.n[0] * t0 + d.n[1] * t1 + d.n[2] * t2;
    const double tt = t0 * t0 + t1 * t1 + t2 * t2;
    const double sv = d.w[0] * t0 + d.w[1] * t1 + d.w[2] * t2;
    const double ss = tt - d.kappa * nt * nt;
    if (ss >= min_shear_squared && tt <= max_traction_to_shear_squared * ss)
        return sv / std::sqrt(ss);
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

void plain::score_block(const double* rows, int count, const Datum& d, const std::int8_t* cells, std::int8_t* entries)
{
    for (int l = 0; l < count; ++l) {
        double T[9];
        for (int i = 0; i < 9; ++i)
            T[i] = rows[i * block_size + l];
        const double q = scaled_cosine(T, d);
        // Points that failed the guard read cell 0, which is unsure.
        entries[l] = cells[q == q ? int(q + cell_offset) : 0];
    }
}

double pair_cosine(const float tensor[9], const Datum& d)
{
    double T[9];
    for (int i = 0; i < 9; ++i)
        T[i] = tensor[i];
    const double q = scaled_cosine(T, d);
    return q / cells_per_unit;
}

double orientation_cosine(const OrientationBlock& b, const OrientationDatum& d, int o, int i, double& bound)
{
    const double a = b.c0[0][o] * d.n[0] + b.c0[1][o] * d.n[1] + b.c0[2][o] * d.n[2];
    const double bn = b.c1[0][o] * d.n[0] + b.c1[1][o] * d.n[1] + b.c1[2][o] * d.n[2];
    const double av = b.c0[0][o] * d.v[0] + b.c0[1][o] * d.v[1] + b.c0[2][o] * d.v[2];
    const double bv = b.c1[0][o] * d.v[0] + b.c1[1][o] * d.v[1] + b.c1[2][o] * d.v[2];
    const double alpha = a * (av - a * d.nv), beta = bn * (bv - bn * d.nv);
    const double aa = a * a, bb = bn * bn, ab = a * bn;
    const double gamma = aa * (b.c0c0[o] - d.kappa * aa);
    const double epsilon = bb * (b.c1c1[o] - d.kappa * bb);
    const double delta2 = (ab + ab) * (b.c0c1[o] - d.kappa * ab);
    const double G = shear_turn * (b.mismatch[o] + 0x1p-24 * (std::fabs(a) + b.largest_ratio[o] * std::fabs(bn)));
    const double R = b.ratio[i][o];
    const double y = 1.0 / std::sqrt(gamma + R * (delta2 + R * epsilon));
    bound = y * G;
    return (alpha + R * beta) * y / d.cells_per_unit;
}

void plain::score_orientations(const OrientationBlock& b, const OrientationDatum& d, const OrientationCells& cells,
                               std::int8_t* entries, OrientationCosines& found)
{
    // A cosine below the origin reads cell 1.
    const double lowest = 1.0 - cells.offset;
    for (int o = 0; o < orientations_per_block; ++o)
        for (int i = 0; i < ratios_per_orientation; ++i) {
            double& bound = found.bound[i][o];
            const double q = orientation_cosine(b, d, o, i, bound) * d.cells_per_unit;
            found.cosine[i][o] = q;
            // The tightest table the bound allows; written so that a NaN
            // fails every limit, and the cell is in range where one holds.
            const int table = bound <= tight_limit ? 0 : bound <= middle_limit ? 1 : 2;
            entries[o * ratios_per_orientation + i] =
                cells.cells[bound <= loose_limit ? int(std::max(q, lowest) + cells.offset) + table * cells.count : 0];
        }
}

} // namespace tarsel::kernel
