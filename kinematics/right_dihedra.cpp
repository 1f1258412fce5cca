/*
 * Finds, for directions spread over the lower hemisphere, what percentage of the faults compress
 * along them, and sums up the cells where all or none do. right_dihedra runs the steps in order:
 * it builds the grid, has compressional_percents fill one percentage per direction, takes the
 * extremes and calls region_of twice. Grid directions, shares and percentages are parallel vectors
 * tied by index. The threads share the read-only columns and one atomic counter, and each writes
 * only the elements of the blocks it has claimed.
 */
#include "kinematics/right_dihedra.h"

#include "common/stop.h"
#include "common/threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tarsel::kinematics {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

// The faults' vectors as single-precision columns, for a loop the compiler
// vectorises.
struct Columns {
    // Element j of all six belongs to fault j, so they must stay of equal length; count_block
    // takes the number of faults from nx alone.
    std::vector<float> nx, ny, nz, ux, uy, uz;
};

Columns columns_of(const std::vector<HangingWallSlip>& faults)
{
    Columns c;
    for (std::vector<float>* v : {&c.nx, &c.ny, &c.nz, &c.ux, &c.uy, &c.uz})
        v->reserve(faults.size());
    for (const HangingWallSlip& f : faults) {
        c.nx.push_back(float(f.normal.x));
        c.ny.push_back(float(f.normal.y));
        c.nz.push_back(float(f.normal.z));
        c.ux.push_back(float(f.slip.x));
        c.uy.push_back(float(f.slip.y));
        c.uz.push_back(float(f.slip.z));
    }
    return c;
}

// Four directions at a time: each fault's vectors are read once for the
// four.
constexpr std::size_t lanes = 4;

// Adds 1 for a fault when the direction's products with its normal and its slip differ in sign.
// With normal (0,0,1) and slip (1,0,0), direction (0.6,0,-0.8) gives -0.8 * 0.6 = -0.48 and
// counts; (1,0,0) gives 0 and does not, as the comparison is strict.
void count_block(const Columns& c, const float (&d)[lanes][3], int (&counts)[lanes])
{
    const std::size_t n = c.nx.size();
    const float *nx = c.nx.data(), *ny = c.ny.data(), *nz = c.nz.data();
    const float *ux = c.ux.data(), *uy = c.uy.data(), *uz = c.uz.data();
    const float ax = d[0][0], ay = d[0][1], az = d[0][2], bx = d[1][0], by = d[1][1], bz = d[1][2];
    const float cx = d[2][0], cy = d[2][1], cz = d[2][2], ex = d[3][0], ey = d[3][1], ez = d[3][2];
    int ca = 0, cb = 0, cc = 0, ce = 0;
    for (std::size_t j = 0; j < n; ++j) {
        ca += (ax * nx[j] + ay * ny[j] + az * nz[j]) * (ax * ux[j] + ay * uy[j] + az * uz[j]) < 0.0f ? 1 : 0;
        cb += (bx * nx[j] + by * ny[j] + bz * nz[j]) * (bx * ux[j] + by * uy[j] + bz * uz[j]) < 0.0f ? 1 : 0;
        cc += (cx * nx[j] + cy * ny[j] + cz * nz[j]) * (cx * ux[j] + cy * uy[j] + cz * uz[j]) < 0.0f ? 1 : 0;
        ce += (ex * nx[j] + ey * ny[j] + ez * nz[j]) * (ex * ux[j] + ey * uy[j] + ez * uz[j]) < 0.0f ? 1 : 0;
    }
    counts[0] = ca;
    counts[1] = cb;
    counts[2] = cc;
    counts[3] = ce;
}

// Sums the outer products of the matching directions, weighted by cell share, and takes the first
// principal axis. A direction and its opposite add the same to the sum, so cells on facing sides
// of the horizon support each other, where a plain vector mean would cancel them.
std::optional<Region> region_of(const HemisphereGrid& grid, const std::vector<double>& percent, double value)
{
    geometry::Matrix sum;
    double share = 0.0;
    for (std::size_t i = 0; i < percent.size(); ++i) {
        // Exact comparison works for the two values asked for: a count of 0 gives exactly 0, and a
        // count of all n faults gives 100 * n / n, exactly 100.
        if (percent[i] != value)
            continue;
        const geometry::Vector d = grid.directions[i];
        const double w = grid.shares[i];
        const double c[3] = {d.x, d.y, d.z};
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s)
                sum.m[r][s] += w * c[r] * c[s];
        share += w;
    }
    if (share == 0.0)
        return std::nullopt;
    return Region{share, lower_end(geometry::principal_axes(sum).axes[0])};
}

} // namespace

HemisphereGrid hemisphere_grid()
{
    HemisphereGrid grid;
    const double cell = degree * degree; // one square degree in steradians
    const double hemisphere = 2.0 * std::numbers::pi;
    for (int ring = 0; ring < 90; ++ring) {
        const double top = std::cos(ring * degree), bottom = std::cos((ring + 1) * degree);
        const double area = hemisphere * (top - bottom);
        // The number of cells follows the ring's area: the ring at the vertical gets 3, at trends
        // 60, 180 and 300, and the one at the horizon 360.
        const int cells = std::max(1, int(std::lround(area / cell)));
        // The colatitude that halves the ring's area.
        const double plunge = 90.0 - std::acos(0.5 * (top + bottom)) / degree;
        for (int k = 0; k < cells; ++k) {
            grid.directions.push_back(geometry::unit_vector({(k + 0.5) * 360.0 / cells, plunge}));
            // The rings' areas telescope from cos 0 to cos 90 degrees, which is why the shares add
            // up to 1.
            grid.shares.push_back(area / cells / hemisphere);
        }
    }
    return grid;
}

double compressional_percent(const std::vector<HangingWallSlip>& faults, geometry::Vector d)
{
    if (faults.empty())
        return 0.0;
    std::size_t count = 0;
    for (const HangingWallSlip& f : faults)
        count += geometry::dot(d, f.normal) * geometry::dot(d, f.slip) < 0.0 ? 1 : 0;
    return 100.0 * double(count) / double(faults.size());
}

std::vector<double> compressional_percents(const std::vector<HangingWallSlip>& faults,
                                           const std::vector<geometry::Vector>& directions, int threads,
                                           const std::atomic<bool>* stop)
{
    std::vector<double> percent(directions.size(), 0.0);
    if (faults.empty() || directions.empty())
        return percent;
    const Columns c = columns_of(faults);
    // Rounded up so that a partial block counts: 10 directions make 3 blocks, and those 3 blocks
    // make 1 ticket.
    const std::size_t blocks = (directions.size() + lanes - 1) / lanes;
    // Tickets of a few blocks each: small enough to share out evenly.
    constexpr std::size_t blocks_per_ticket = 16;
    const std::size_t tickets = (blocks + blocks_per_ticket - 1) / blocks_per_ticket;
    std::atomic<std::size_t> next{0};
    const double n = double(faults.size());
    run_on_threads(thread_count(threads, tickets), [&](int) {
        // The stop is looked at before a ticket is claimed, so a claimed ticket is always
        // finished. fetch_add hands each number out once, so no two threads write the same element
        // of percent.
        for (std::size_t ticket; !stop_asked(stop) && (ticket = next.fetch_add(1)) < tickets;) {
            const std::size_t end = std::min(blocks, (ticket + 1) * blocks_per_ticket);
            for (std::size_t block = ticket * blocks_per_ticket; block < end; ++block) {
                float d[lanes][3] = {};
                for (std::size_t k = 0; k < lanes; ++k) {
                    // The last block may be short; its spare lanes repeat the last direction. With
                    // 10 directions, block 2 holds 8, 9, 9, 9, and the loop below stores only the
                    // first two counts.
                    const std::size_t i = std::min(block * lanes + k, directions.size() - 1);
                    d[k][0] = float(directions[i].x);
                    d[k][1] = float(directions[i].y);
                    d[k][2] = float(directions[i].z);
                }
                int counts[lanes];
                count_block(c, d, counts);
                for (std::size_t k = 0; k < lanes && block * lanes + k < directions.size(); ++k)
                    percent[block * lanes + k] = 100.0 * double(counts[k]) / n;
            }
        }
    });
    // After a stop, unclaimed directions still hold their initial 0, which would read as a real
    // percentage; throwing here keeps such a vector from being returned.
    stop_if_asked(stop);
    return percent;
}

RightDihedra right_dihedra(const std::vector<HangingWallSlip>& faults, int threads, const std::atomic<bool>* stop)
{
    RightDihedra r;
    r.grid = hemisphere_grid();
    r.percent = compressional_percents(faults, r.grid.directions, threads, stop);
    // The grid is never empty, since each ring has at least one cell, so both iterators can be
    // dereferenced.
    const auto [low, high] = std::minmax_element(r.percent.begin(), r.percent.end());
    r.min_percent = *low;
    r.max_percent = *high;
    // Without faults every percentage is 0, and the region compressed by none would be the whole
    // hemisphere; both regions are left unset instead.
    if (!faults.empty()) {
        r.full = region_of(r.grid, r.percent, 100.0);
        r.empty = region_of(r.grid, r.percent, 0.0);
    }
    return r;
}

} // namespace tarsel::kinematics
