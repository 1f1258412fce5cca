/*
 * Turns each fault's normal, slip, P and T axes into symmetric tensors, and sums of these into
 * average axes. The tensors are computed once per fault; averaging then only adds weighted copies
 * of them, so many resamples can share one set. Both averaging functions go through Sums, which
 * takes the principal axes once the last fault is added.
 */
#include "kinematics/bingham.h"

#include <algorithm>
#include <cstddef>

namespace tarsel::kinematics {

namespace {

// Given the same vector twice, this yields a a^T, which is how the P and T tensors are made.
void outer_sum(geometry::Vector a, geometry::Vector b, double* s)
{
    // (a b^T + b a^T) / 2
    s[0] = a.x * b.x;
    s[1] = 0.5 * (a.x * b.y + a.y * b.x);
    s[2] = 0.5 * (a.x * b.z + a.z * b.x);
    s[3] = a.y * b.y;
    s[4] = 0.5 * (a.y * b.z + a.z * b.y);
    s[5] = a.z * b.z;
}

geometry::Matrix full(const double* s)
{
    geometry::Matrix m;
    m.m[0][0] = s[0];
    m.m[0][1] = m.m[1][0] = s[1];
    m.m[0][2] = m.m[2][0] = s[2];
    m.m[1][1] = s[3];
    m.m[1][2] = m.m[2][1] = s[4];
    m.m[2][2] = s[5];
    return m;
}

// The input comes with its largest value first, so ascending order reads it backwards: values 3,
// 1, -4 with a count of 10 become -0.4, 0.1, 0.3. Each axis moves with its value. A count of 0
// gives zero values instead of a division by zero.
AxisTriple scaled(const geometry::PrincipalAxes& a, double count, bool ascending)
{
    AxisTriple r;
    for (int k = 0; k < 3; ++k) {
        const int from = ascending ? 2 - k : k;
        r.axes[k] = lower_end(a.axes[from]);
        r.values[k] = count > 0.0 ? a.values[from] / count : 0.0;
    }
    return r;
}

} // namespace

FaultTensors fault_tensors(const HangingWallSlip& fault)
{
    FaultTensors f;
    outer_sum(fault.normal, fault.slip, f.moment);
    const PtAxes axes = pt_axes(fault);
    outer_sum(axes.p, axes.p, f.p);
    outer_sum(axes.t, axes.t, f.t);
    return f;
}

std::vector<FaultTensors> fault_tensors(const std::vector<HangingWallSlip>& faults)
{
    std::vector<FaultTensors> tensors;
    tensors.reserve(faults.size());
    for (const HangingWallSlip& f : faults)
        tensors.push_back(fault_tensors(f));
    return tensors;
}

namespace {

// A resample's running sums, in the order of the faults.
struct Sums {
    double m[6] = {}, p[6] = {}, t[6] = {};
    double count = 0.0;

    void add(double w, const FaultTensors& f)
    {
        count += w;
        for (int k = 0; k < 6; ++k) {
            m[k] += w * f.moment[k];
            p[k] += w * f.p[k];
            t[k] += w * f.t[k];
        }
    }
    Averages averages() const
    {
        return {ascending_axes(full(m), count), descending_axes(full(p), count), descending_axes(full(t), count)};
    }
};

} // namespace

Averages averages(const std::vector<FaultTensors>& faults, const std::int16_t* counts)
{
    Sums s;
    // No branch on a count of 0: a third of a resample's are.
    for (std::size_t j = 0; j < faults.size(); ++j)
        s.add(counts ? double(counts[j]) : 1.0, faults[j]);
    return s.averages();
}

void resampled_averages(const std::vector<FaultTensors>& faults, const std::int16_t* counts, std::size_t resamples,
                        Averages* out)
{
    // The faults' tensors are read once for the pass, not once a resample:
    // at 32767 data they fill megabytes beyond the processor's own caches.
    Sums s[max_pass];
    // Only max_pass sums exist, so entries of out beyond that are left unwritten.
    const std::size_t n = faults.size(), pass = std::min(resamples, max_pass);
    // The resamples are the inner loop, yet each sum still receives the faults from 0 to n - 1, as
    // in averages(). Rounding depends on that order, so changing it here alone would break the
    // equality to the bit.
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t r = 0; r < pass; ++r)
            s[r].add(double(counts[r * n + j]), faults[j]);
    for (std::size_t r = 0; r < pass; ++r)
        out[r] = s[r].averages();
}

AxisTriple ascending_axes(const geometry::Matrix& sum, double count)
{
    return scaled(geometry::principal_axes(sum), count, true);
}

AxisTriple descending_axes(const geometry::Matrix& sum, double count)
{
    return scaled(geometry::principal_axes(sum), count, false);
}

} // namespace tarsel::kinematics
