/*
 * Runs the kinematic stages in order: hanging wall slips, P and T axes, averages, bootstrap cones,
 * right dihedra, and the percentages at the refined axes. The averages of the whole data come
 * before the cones because each resample is measured as angles from them. The cones are computed
 * on several threads that share a ticket counter and one table of angles. A stop request ends the
 * work by an exception, so no partial result is returned.
 */
#include "kinematics/kinematics.h"

#include "answer/confidence.h"
#include "answer/resampling.h"
#include "common/error.h"
#include "common/stop.h"
#include "common/threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

namespace tarsel::kinematics {

namespace {

constexpr int cone_axes = 9; // linked, P's and T's, three each

// Axes are paired by their rank in eigenvalue order, not by nearness, so a resample in which two
// eigenvalues change places counts as a large angle. The nine slots run linked, P, T, the order
// cones_of reads them back in.
void angles_from(const Averages& whole, const Averages& resampled, double* angles)
{
    const AxisTriple* w[3] = {&whole.linked, &whole.p, &whole.t};
    const AxisTriple* r[3] = {&resampled.linked, &resampled.p, &resampled.t};
    for (int set = 0; set < 3; ++set)
        for (int k = 0; k < 3; ++k)
            angles[set * 3 + k] = geometry::angle_between_lines(w[set]->axes[k], r[set]->axes[k]);
}

} // namespace

// Without resamples or faults the half-angles stay 0. The level is not checked here; kinematics_of
// does so before calling.
Cones cones_of(const std::vector<FaultTensors>& faults, const Averages& whole, const Options& options)
{
    Cones cones;
    cones.level = options.level;
    cones.resamples = options.resamples;
    cones.seed = options.seed;
    if (options.resamples <= 0 || faults.empty())
        return cones;
    const std::size_t resamples = std::size_t(options.resamples), n = faults.size();
    std::vector<double> angles(resamples * cone_axes);
    // A ticket is a pass of resamples, numbered as the stress answer's.
    const std::size_t passes = (resamples + max_pass - 1) / max_pass;
    // Each ticket is handed out once and owns its own rows of angles, so the threads write without
    // a lock.
    std::atomic<std::size_t> next{0};
    run_on_threads(thread_count(options.threads, passes), [&](int) {
        std::vector<std::int16_t> counts(max_pass * n);
        Averages pass[max_pass];
        for (std::size_t ticket; !stop_asked(options.stop) && (ticket = next.fetch_add(1)) < passes;) {
            // The last pass may be short: 1001 resamples make 126 passes, and ticket 125 starts at
            // 1000 and takes 1.
            const std::size_t first = ticket * max_pass, count = std::min(max_pass, resamples - first);
            for (std::size_t r = 0; r < count; ++r)
                answer::draw_counts(options.seed, first + r, n, counts.data() + r * n);
            resampled_averages(faults, counts.data(), count, pass);
            for (std::size_t r = 0; r < count; ++r)
                angles_from(whole, pass[r], angles.data() + (first + r) * cone_axes);
        }
    });
    // A stopped run leaves rows of angles at 0, which would narrow the cones, so this must come
    // before the quantiles.
    stop_if_asked(options.stop);
    const std::size_t at = answer::upper_quantile_index(resamples, options.level / 100.0);
    double* out[cone_axes] = {&cones.linked[0], &cones.linked[1], &cones.linked[2], &cones.p[0], &cones.p[1],
                              &cones.p[2],      &cones.t[0],      &cones.t[1],      &cones.t[2]};
    std::vector<double> one(resamples);
    for (int axis = 0; axis < cone_axes; ++axis) {
        for (std::size_t r = 0; r < resamples; ++r)
            one[r] = angles[r * cone_axes + std::size_t(axis)];
        // Only the element at the quantile's place is needed, so a full sort is spared. This
        // reorders the column, which is refilled for the next axis.
        std::nth_element(one.begin(), one.begin() + std::ptrdiff_t(at), one.end());
        *out[axis] = one[at];
    }
    return cones;
}

Kinematics kinematics_of(const FaultSlipData& data, const answer::StressState* refined, const Options& options)
{
    if (data.empty())
        throw Error("the kinematics need at least one datum");
    // Written as a negated range so that a NaN level is refused too.
    if (!(options.level > 0.0 && options.level <= 100.0))
        throw Error("the kinematics' confidence level must lie above 0 and at most at 100 percent");
    if (options.resamples < 0)
        throw Error("the kinematics' resamples cannot be fewer than 0");
    Kinematics k;
    const std::vector<HangingWallSlip> faults = hanging_wall_slips(data);
    k.axes.reserve(faults.size());
    for (const HangingWallSlip& f : faults)
        k.axes.push_back(pt_axes(f));
    const std::vector<FaultTensors> tensors = fault_tensors(faults);
    k.averages = averages(tensors);
    if (options.resamples > 0)
        k.cones = cones_of(tensors, k.averages, options);
    // When no cones are asked for, this is the first look at the stop flag.
    stop_if_asked(options.stop);
    k.dihedra = right_dihedra(faults, options.threads, options.stop);
    stop_if_asked(options.stop);
    if (refined) {
        k.sigma1_percent = compressional_percent(faults, refined->sigma1);
        k.sigma3_percent = compressional_percent(faults, refined->sigma3);
    }
    return k;
}

// An answer always carries a state, so both percentages are set; one without data throws as in
// kinematics_of.
Kinematics kinematics_of_answer(const answer::Answer& a, const Options& options)
{
    FaultSlipData data;
    data.reserve(a.data.size());
    for (const answer::DatumAnswer& d : a.data)
        data.push_back(d.datum);
    return kinematics_of(data, &a.best.state, options);
}

} // namespace tarsel::kinematics
