// The figures' own time.
//
//   tarsel_plots_bench [--sizes 1000,32767] [--formats png,svg,pdf] [--repetitions 3] [--write DIR]
//
// For each size, data made from a known strike-slip state with 10 degrees
// of noise are answered by hand (the known state as the refined one, each
// datum's fit under it, 1000 resampled states within a few degrees of it),
// so that only the drawing is timed: the six figures drawn into memory,
// each figure's median over the repetitions and their sum, per format.
// --write DIR also writes them there, named after the size, to be looked at.
#include "answer/answer.h"
#include "fault_data.h"
#include "plots/answer_plots.h"
#include "testing/synthetic_data.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarsel;

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    return parts;
}

answer::Answer made_answer(int count)
{
    const geometry::Vector s1 = geometry::unit_vector({40.0, 5.0}), s3 = geometry::unit_vector({130.0, 2.0});
    const geometry::Vector s3p = geometry::unit(s3 - geometry::dot(s3, s1) * s1);
    const answer::StressState state{s1, geometry::cross(s3p, s1), s3p, 0.4};
    answer::SyntheticData options;
    options.count = count;
    options.noise = 10.0;
    FaultSlipData data = answer::synthetic_data(state, options);
    answer::Answer a;
    a.best.state = state;
    const geometry::Matrix tensor = answer::reduced_tensor(state);
    a.shmax = 40.0;
    for (std::size_t j = 0; j < data.size(); ++j) {
        answer::DatumAnswer d;
        d.datum = data[j];
        d.fit = answer::fit_of(tensor, data[j], 2);
        d.beyond_limit = d.fit.misfit > 30.0;
        a.data.push_back(d);
    }
    std::mt19937 random(1);
    std::normal_distribution<double> turn(0.0, 0.05);
    for (int i = 0; i < 1000; ++i)
        a.resampled.push_back(
            answer::rotated(state, answer::rotation_of_vector({turn(random), turn(random), turn(random)})));
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> sizes{"1000", "32767"}, formats{"png", "svg", "pdf"};
    int repetitions = 3;
    std::string folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sizes") == 0)
            sizes = split(argv[i + 1]);
        else if (std::strcmp(argv[i], "--formats") == 0)
            formats = split(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repetitions") == 0)
            repetitions = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--write") == 0)
            folder = argv[i + 1];
    }
    std::printf("%8s %6s %9s %9s %9s %9s %9s %9s %9s %10s\n", "data", "format", "net s", "poles s", "mohr s",
                "misfit s", "pt s", "dihedra s", "all s", "bytes");
    for (const std::string& size : sizes) {
        const answer::Answer a = made_answer(std::atoi(size.c_str()));
        const plots::PlotSource source{"generated_" + size + ".fdt", 2, 30.0, ""};
        for (const std::string& word : formats) {
            const std::optional<plots::Format> format = plots::format_named(word);
            if (!format)
                continue;
            // Per figure, the median of the repetitions.
            std::vector<std::vector<double>> times(std::size(plots::all_figures));
            std::size_t bytes = 0;
            for (int r = 0; r < repetitions; ++r) {
                bytes = 0;
                for (std::size_t f = 0; f < times.size(); ++f) {
                    const auto start = std::chrono::steady_clock::now();
                    bytes += plots::draw_figure(plots::all_figures[f], *format, source, a).size();
                    times[f].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                }
            }
            double all = 0.0;
            std::printf("%8zu %6s", a.data.size(), word.c_str());
            for (std::vector<double>& t : times) {
                std::sort(t.begin(), t.end());
                all += t[t.size() / 2];
                std::printf(" %9.3f", t[t.size() / 2]);
            }
            std::printf(" %9.3f %10zu\n", all, bytes);
            if (!folder.empty())
                plots::write_figures(folder, *format, source, a, &plots::draw_figure);
        }
    }
}
