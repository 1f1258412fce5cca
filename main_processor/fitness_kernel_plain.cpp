// The inner loop for any processor, one point at a time.
#include "fitness_kernel.h"

#include <cmath>

namespace tarsel::kernel {

// Writes exactly count entries, where the AVX2 version rounds the count up to a multiple of four.
void score_block_plain(const double* rows, int count, const Datum& d, const std::int8_t* cells,
                       std::int8_t* entries)
{
    // Column i starts i * block_size doubles into rows, so T[i][l] is component i of point l.
    const double* T[9];
    for (int i = 0; i < 9; ++i)
        T[i] = rows + i * block_size;
    for (int l = 0; l < count; ++l) {
        // The traction as the reference rounds it.
        const double t0 = float(T[0][l] * d.n[0] + T[3][l] * d.n[1] + T[6][l] * d.n[2]);
        const double t1 = float(T[1][l] * d.n[0] + T[4][l] * d.n[1] + T[7][l] * d.n[2]);
        const double t2 = float(T[2][l] * d.n[0] + T[5][l] * d.n[1] + T[8][l] * d.n[2]);
        const double nt = d.n[0] * t0 + d.n[1] * t1 + d.n[2] * t2;
        const double tt = t0 * t0 + t1 * t1 + t2 * t2;
        const double sv = d.w[0] * t0 + d.w[1] * t1 + d.w[2] * t2;
        const double ss = tt - d.kappa * nt * nt;
        int cell = 0;
        // A failed test, which a NaN also gives, leaves cell at 0, so the square root is taken
        // only of an ss of at least min_shear_squared.
        if (ss >= min_shear_squared && tt <= max_traction_to_shear_squared * ss)
            cell = int(sv / std::sqrt(ss) + cell_offset);
        entries[l] = cells[cell];
    }
}

} // namespace tarsel::kernel
