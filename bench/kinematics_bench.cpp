// The kinematics' own time (kinematics/).
//
//   tarsel_kinematics_bench [--sizes 1000,32767] [--resamples 1000]
//                           [--repetitions 5] [--threads 2]
//     For generated data of each size (a strike-slip state, 10 degrees of
//     noise): each fault's axes and the averages, the cones from the
//     resamples, the right dihedra, and all of kinematics_of together;
//     medians of the repetitions in seconds.
#include "kinematics/kinematics.h"
#include "testing/synthetic_data.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarsel;
using Clock = std::chrono::steady_clock;

// Works on its own copy, so the caller's times keep their order. It needs at least one value,
// which main ensures by keeping the repetitions at 1 or more. An even count gives the upper of the
// two middle values: of four times, the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Calls the work once and drops any result; a steady clock keeps changes of the system time out of
// the measurement.
template <class Work>
double seconds(Work work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An item that is not a number becomes 0, as atoi has it, and empty text gives no sizes, hence a
// table of headings only.
std::vector<int> sizes_of(const char* text)
{
    std::vector<int> sizes;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 32767};
    int resamples = 1000, repetitions = 5, threads = 2;
    // Names and values are taken in pairs, and the loop stops before a last word without a
    // partner, so argv[i + 1] is there to read.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = sizes_of(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--resamples"))
            resamples = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repetitions"))
            repetitions = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--threads"))
            threads = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: tarsel_kinematics_bench [--sizes N,...] [--resamples N] [--repetitions N] "
                                 "[--threads N]\n");
            return 2;
        }
    }
    // The first and third axes lie horizontal at 75 and 165 degrees, 90 apart, and the second
    // stands vertical, so the three are perpendicular.
    const answer::StressState state{geometry::unit_vector({75, 0}), geometry::unit_vector({0, 90}),
                                    geometry::unit_vector({165, 0}), 0.6};
    std::printf("threads %d, resamples %d, medians of %d\n", threads, resamples, repetitions);
    std::printf("%6s %9s %9s %9s %9s\n", "n", "axes", "cones", "dihedra", "total");
    for (int n : sizes) {
        answer::SyntheticData o;
        o.count = n;
        o.noise = 10.0;
        FaultSlipData data = answer::synthetic_data(state, o);
        kinematics::Options options;
        options.resamples = resamples;
        options.threads = threads;
        std::vector<double> t_axes, t_cones, t_dihedra, t_total;
        for (int r = 0; r < repetitions; ++r) {
            std::vector<kinematics::FaultTensors> tensors;
            kinematics::Averages whole;
            std::vector<kinematics::HangingWallSlip> faults;
            // Each step feeds the next, and the cones and dihedra below reuse the results, so this
            // must run first.
            t_axes.push_back(seconds([&] {
                faults = kinematics::hanging_wall_slips(data);
                tensors = kinematics::fault_tensors(faults);
                whole = kinematics::averages(tensors);
            }));
            t_cones.push_back(seconds([&] { kinematics::cones_of(tensors, whole, options); }));
            t_dihedra.push_back(seconds([&] { kinematics::right_dihedra(faults, threads); }));
            // Starts again from the data, so the total is a measurement of its own and not the sum
            // of the other columns.
            t_total.push_back(seconds([&] { kinematics::kinematics_of(data, &state, options); }));
        }
        std::printf("%6d %9.3f %9.3f %9.3f %9.3f\n", n, median(t_axes), median(t_cones), median(t_dihedra),
                    median(t_total));
    }
    return 0;
}
