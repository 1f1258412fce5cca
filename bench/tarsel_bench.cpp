// Tarsel's speed: the fitness stage in nanoseconds per (grid point, datum)
// pair, the whole run from data file to result file and its peak memory, for
// generated data sets and each weight function, with the fast fill and the
// reference fill measured side by side in the same run. The result files of
// the two fills are compared byte for byte, for the bundled example too.
//
// Every run goes in a child process of its own, so that the peak resident
// memory the operating system reports is that run's alone. The whole runs
// of the fast fill are the real program, started and timed from outside, in
// two conditions side by side: as a user meets it, right after other work
// has used and freed memory the system must then supply afresh (the
// reference's own whole run, alternating with the program's, or where the
// reference is not run whole, a process that touches as much memory:
// 59400 bytes a datum and 64 MiB), and warm, right after the same run. The
// same two conditions are measured for the command line with the answer
// (1000 resamples).
//
// Usage: tarsel_bench [--sizes 38,1000,10000,32767] [--weights 1,2,3,4]
//                     [--repetitions 5] [--reference-up-to 1000]
//                     [--reference-slice 200] [--folder DIR]
// Data sets larger than --reference-up-to get the reference fill's time per
// pair from their first --reference-slice data only (a whole reference run
// of 32767 data takes minutes); set --reference-up-to 32767 to run and
// compare them whole.
#include "generated_data.h"

#include "fast_fill/fast_fill.h"
#include "fault_data.h"
#include "fitness.h"
#include "inversion.h"
#include "stress_grid.h"
#include "weight_functions.h"
#include "work_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarsel;

struct Options {
    std::vector<int> sizes{38, 1000, 10000, 32767};
    std::vector<int> weights{1, 2, 3, 4};
    int repetitions = 5;
    int reference_up_to = 1000;
    int reference_slice = 200;
    fs::path folder = "tarsel-bench-files";
};

std::vector<int> parse_list(const std::string& text)
{
    std::vector<int> values;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ','))
        values.push_back(std::stoi(item));
    return values;
}

Options parse_options(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tarsel_bench: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--sizes")
            o.sizes = parse_list(value());
        else if (a == "--weights")
            o.weights = parse_list(value());
        else if (a == "--repetitions")
            o.repetitions = std::max(1, std::stoi(value()));
        else if (a == "--reference-up-to")
            o.reference_up_to = std::stoi(value());
        else if (a == "--reference-slice")
            o.reference_slice = std::max(1, std::stoi(value()));
        else if (a == "--folder")
            o.folder = value();
        else {
            std::cerr << "usage: tarsel_bench [--sizes N,...] [--weights W,...] [--repetitions R]\n"
                         "                    [--reference-up-to N] [--reference-slice N] [--folder DIR]\n";
            std::exit(2);
        }
    }
    return o;
}

// What a child process sends back.
struct Payload {
    bool ok = false;
    CdmStageTimes times;
    double seconds = 0.0; // the whole measured span
    FastFitnessReport report;
};

struct ChildResult {
    Payload payload;
    double peak_mib = 0.0;
    double cpu_seconds = 0.0; // user and system time of the whole child
};

// Runs job (returning a Payload) in a child process; the child's peak
// resident memory comes from wait4.
template <class Job>
ChildResult in_child(Job job)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::cout << std::flush;
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        ::close(pipe_ends[0]);
        Payload p;
        try {
            p = job();
        } catch (const Error& e) {
            std::cerr << "run failed: " << e.stage << ": " << e.message << "\n";
            p.ok = false;
        }
        if (::write(pipe_ends[1], &p, sizeof p) != ssize_t(sizeof p))
            ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    ChildResult r;
    if (::read(pipe_ends[0], &r.payload, sizeof r.payload) != ssize_t(sizeof r.payload))
        r.payload.ok = false;
    ::close(pipe_ends[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        r.payload.ok = false;
    r.peak_mib = double(usage.ru_maxrss) / 1024.0; // kibibytes on Linux
    r.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return r;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double process_cpu_seconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// How many processors the machine actually gives right now: one busy thread
// per core for a while, their processor time over the time that passed. On
// a shared virtual machine this can be well below the number of cores.
double processors_at_hand()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double cpu0 = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < cores; ++i)
        busy.emplace_back([start] {
            volatile double x = 0.0;
            while (seconds_since(start) < 0.5)
                for (int k = 0; k < 10000; ++k)
                    x = x + 1.0;
        });
    for (std::thread& t : busy)
        t.join();
    return (process_cpu_seconds() - cpu0) / seconds_since(start);
}

// One whole run, data file to result file.
ChildResult whole_run(const fs::path& data, const fs::path& result, int weight, FitnessFill fill)
{
    return in_child([&] {
        Payload p;
        InversionOptions options;
        options.weight_number = weight;
        options.fill = fill;
        const auto start = std::chrono::steady_clock::now();
        p.times = CDM_inversion(data.string(), *open_result_file(result.string()), options).times;
        p.seconds = seconds_since(start);
        p.ok = true;
        return p;
    });
}

// The real program, started as a user starts it, with its replies on
// standard input (the dialogue) or its arguments (the command line); timed
// from outside. Its output goes to /dev/null.
ChildResult program_run(const std::vector<std::string>& args, const std::string& replies)
{
    const fs::path replies_file = fs::temp_directory_path() / ("tarsel-bench-replies-" + std::to_string(::getpid()));
    std::ofstream(replies_file) << replies;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, replies_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words{TARSEL_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    ChildResult r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, TARSEL_EXECUTABLE, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        r.payload.seconds = seconds_since(start);
        r.payload.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        r.peak_mib = double(usage.ru_maxrss) / 1024.0;
        r.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }
    posix_spawn_file_actions_destroy(&actions);
    fs::remove(replies_file);
    return r;
}

// What other work leaves behind: a process that touches as much memory as
// the reference run uses and ends, handing it back to the system.
void other_work(int data_count)
{
    const std::size_t bytes = std::size_t(59400) * std::size_t(data_count) + (std::size_t(64) << 20);
    in_child([bytes] {
        Payload p;
        std::vector<char> memory(bytes);
        for (std::size_t i = 0; i < bytes; i += 4096)
            memory[i] = char(i);
        // Read back, so that the writes are not left out.
        p.ok = memory[4096 * 3] == char(4096 * 3);
        return p;
    });
}

// The fitness stage alone over the first `slice` data: the reference fill,
// or the fast fill with its report.
ChildResult fitness_stage(const fs::path& data_file, int weight, FitnessFill fill, int slice)
{
    return in_child([&] {
        Payload p;
        FaultSlipData data = read_data_file(data_file.string());
        prepare_fault_slip_data(data);
        if (int(data.size()) > slice)
            data.resize(std::size_t(slice));
        auto grid = std::make_unique<StressGrid>();
        build_stress_grid(*grid, std::cout);
        fill_grid_tensors(*grid);
        FitnessTable table;
        fill_fitness_table(table, int(data.size()));
        const auto start = std::chrono::steady_clock::now();
        if (fill == FitnessFill::reference) {
            estimate_fitness_reference(*grid, data, weight_function(weight), table);
            total_fitness(*grid, table, int(data.size()));
        } else {
            p.report = estimate_fitness_fast(grid->data(), grid->size(), data, weight_function(weight), table.data(),
                                             grid->size());
        }
        p.seconds = seconds_since(start);
        p.report.pairs = std::uint64_t(grid->size()) * data.size();
        p.ok = true;
        return p;
    });
}

bool same_bytes(const fs::path& a, const fs::path& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    std::stringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    return sa.str() == sb.str();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string fixed(double v, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string cpu_model()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown processor";
}

std::string display_name(int weight)
{
    std::string name = weight_function_name(weight);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

struct Row {
    int size = 0, weight = 0;
    double fast_ns = 0, reference_ns = 0;
    bool reference_whole = false;
    double fast_ms = 0, fast_cpu_ms = 0, reference_ms = 0;
    double met_ms = 0, met_cpu_ms = 0;       // the program after other work
    double met_ratio = 0;                    // median of the reference's time over it, pair by pair
    double answer_ms = 0, answer_met_ms = 0; // the command line with the answer
    double answer_peak_mib = 0;
    double peak_mib = 0;
    double exact_share = 0;
    std::string identical = "-";
    CdmStageTimes stages; // medians
};

// The bundled example: the result files of both fills, byte for byte.
bool example_files_identical(const Options& o)
{
    bool all_identical = true;
    std::cout << "Bundled example " << fs::path(TARSEL_EXAMPLE_DATA).filename().string() << ", result files:";
    for (int weight : o.weights) {
        const fs::path fast = o.folder / "example_fast.cdm", reference = o.folder / "example_reference.cdm";
        fs::remove(fast);
        fs::remove(reference);
        const bool ran = whole_run(TARSEL_EXAMPLE_DATA, fast, weight, FitnessFill::fast).payload.ok &&
                         whole_run(TARSEL_EXAMPLE_DATA, reference, weight, FitnessFill::reference).payload.ok;
        const bool same = ran && same_bytes(fast, reference);
        all_identical = all_identical && same;
        std::cout << " weight function " << weight << (same ? " identical" : " DIFFERENT") << ";";
    }
    std::cout << "\n\n" << std::flush;
    return all_identical;
}

// The fast whole runs of one data set and weight function, repeated:
// medians into row. False when a run failed.
bool measure_fast_runs(const Options& o, const fs::path& data, const fs::path& result, Row& row)
{
    std::vector<double> fitness, read, grid, table, sort, save;
    for (int r = 0; r < o.repetitions; ++r) {
        fs::remove(result);
        const ChildResult c = whole_run(data, result, row.weight, FitnessFill::fast);
        if (!c.payload.ok)
            return false;
        fitness.push_back(c.payload.times.fitness);
        read.push_back(c.payload.times.read);
        grid.push_back(c.payload.times.grid);
        table.push_back(c.payload.times.table);
        sort.push_back(c.payload.times.sort);
        save.push_back(c.payload.times.save);
    }
    row.fast_ns = 1e9 * median(fitness) / (59400.0 * row.size);
    row.stages = {median(read), median(grid), median(table), median(fitness), median(sort), median(save)};
    const ChildResult stats = fitness_stage(data, row.weight, FitnessFill::fast, row.size);
    if (stats.payload.report.pairs > 0)
        row.exact_share = double(stats.payload.report.exact_cosine_pairs) / double(stats.payload.report.pairs);
    return true;
}

// What comes before a run "after other work": the reference's whole run
// where it is measured whole (its time into reference_times and its result
// file compared with the fast one's), else a process that touches as much
// memory. False when the reference run failed.
bool other_work_or_reference(const Options& o, const fs::path& data, const fs::path& fast_result, Row& row,
                             std::vector<double>& reference_times)
{
    if (row.size > o.reference_up_to) {
        other_work(row.size);
        return true;
    }
    const fs::path reference_result =
        o.folder / ("reference_" + std::to_string(row.size) + "_" + std::to_string(row.weight) + ".cdm");
    fs::remove(reference_result);
    const ChildResult c = whole_run(data, reference_result, row.weight, FitnessFill::reference);
    if (!c.payload.ok)
        return false;
    reference_times.push_back(c.payload.seconds);
    row.reference_ns = 1e9 * c.payload.times.fitness / (59400.0 * row.size);
    if (reference_times.size() == 1)
        row.identical = same_bytes(fast_result, reference_result) ? "identical" : "DIFFERENT";
    fs::remove(reference_result);
    return true;
}

// The program as a user starts it, the dialogue (the result file only) and
// the command line with the answer, each in two conditions: after other
// work (the reference's whole run, alternating with the program's as a user
// would alternate two programs, or a process touching as much memory), and
// warm, right after the same run. The reference's whole runs up to
// o.reference_up_to data are measured in this alternation; beyond, its time
// per pair comes from a slice of the data. False when a run failed.
bool measure_program_runs(const Options& o, const fs::path& data, const fs::path& fast_result, Row& row)
{
    const fs::path result = o.folder / "program.cdm";
    const std::string replies = data.string() + "\n" + result.string() + "\n" + std::to_string(row.weight) + "\n";
    const std::vector<std::string> answer_args{
        "-q", "-f", "-w", std::to_string(row.weight), "-o", result.string(), data.string()};
    std::vector<double> warm, warm_cpu, met, met_cpu, answer_warm, answer_met, reference;
    std::vector<double> met_ratios; // the reference's time over the program's, run by run
    for (int r = 0; r < o.repetitions; ++r) {
        if (!other_work_or_reference(o, data, fast_result, row, reference))
            return false;
        fs::remove(result);
        const ChildResult m = program_run({}, replies);
        fs::remove(result);
        const ChildResult w = program_run({}, replies);
        other_work(row.size);
        const ChildResult am = program_run(answer_args, "");
        const ChildResult aw = program_run(answer_args, "");
        if (!w.payload.ok || !m.payload.ok || !aw.payload.ok || !am.payload.ok)
            return false;
        warm.push_back(w.payload.seconds);
        warm_cpu.push_back(w.cpu_seconds);
        met.push_back(m.payload.seconds);
        met_cpu.push_back(m.cpu_seconds);
        if (!reference.empty())
            met_ratios.push_back(reference.back() / m.payload.seconds);
        answer_warm.push_back(aw.payload.seconds);
        answer_met.push_back(am.payload.seconds);
        row.peak_mib = std::max({row.peak_mib, w.peak_mib, m.peak_mib});
        row.answer_peak_mib = std::max({row.answer_peak_mib, aw.peak_mib, am.peak_mib});
    }
    row.fast_ms = 1e3 * median(warm);
    row.fast_cpu_ms = 1e3 * median(warm_cpu);
    row.met_ms = 1e3 * median(met);
    row.met_cpu_ms = 1e3 * median(met_cpu);
    row.answer_ms = 1e3 * median(answer_warm);
    row.answer_met_ms = 1e3 * median(answer_met);
    if (!reference.empty()) {
        row.reference_whole = true;
        row.reference_ms = 1e3 * median(reference);
        row.met_ratio = median(met_ratios);
    } else {
        const int slice = std::min(row.size, o.reference_slice);
        const ChildResult c = fitness_stage(data, row.weight, FitnessFill::reference, slice);
        row.reference_ns = 1e9 * c.payload.seconds / (59400.0 * slice);
    }
    fs::remove(result);
    return true;
}

std::string ratio(double reference_ms, double ms, bool whole)
{
    return whole ? fixed(reference_ms / ms, 0) + "x" : "-";
}

void print_runs_table(const std::vector<Row>& rows)
{
    std::cout << "| data | weight function | fill, fast (ns/pair) | fill, reference (ns/pair) | fill speed-up "
                 "| whole run, warm (ms) | after other work (ms) | reference (ms) | speed-up, warm "
                 "| speed-up, after other work | peak memory (MiB) | with the answer, warm (ms) "
                 "| with the answer, after other work (ms) | its peak memory (MiB) | exact-cosine pairs "
                 "| result files |\n"
              << "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const Row& r : rows) {
        std::cout << "| " << r.size << " | " << display_name(r.weight) << " | " << fixed(r.fast_ns, 2) << " | "
                  << fixed(r.reference_ns, 1) << (r.reference_whole ? "" : " (slice)") << " | "
                  << fixed(r.reference_ns / r.fast_ns, 0) << "x | " << fixed(r.fast_ms, 0) << " | "
                  << fixed(r.met_ms, 0) << " | " << (r.reference_whole ? fixed(r.reference_ms, 0) : "-") << " | "
                  << ratio(r.reference_ms, r.fast_ms, r.reference_whole) << " | "
                  << (r.reference_whole ? fixed(r.met_ratio, 0) + "x" : "-") << " | " << fixed(r.peak_mib, 1) << " | "
                  << fixed(r.answer_ms, 0) << " | " << fixed(r.answer_met_ms, 0) << " | " << fixed(r.answer_peak_mib, 1)
                  << " | " << fixed(100.0 * r.exact_share, 3) << "% | " << r.identical << " |\n";
    }
}

void print_stages_table(const Options& o, const std::vector<Row>& rows)
{
    std::cout << "\nStages of the fast whole runs (ms, median; the largest over the weight functions):\n\n"
              << "| data | reading | grid | table | fitness | sort | saving (with fsync) |\n"
              << "|---:|---:|---:|---:|---:|---:|---:|\n";
    for (int size : o.sizes) {
        CdmStageTimes worst;
        for (const Row& r : rows)
            if (r.size == size) {
                worst.read = std::max(worst.read, r.stages.read);
                worst.grid = std::max(worst.grid, r.stages.grid);
                worst.table = std::max(worst.table, r.stages.table);
                worst.fitness = std::max(worst.fitness, r.stages.fitness);
                worst.sort = std::max(worst.sort, r.stages.sort);
                worst.save = std::max(worst.save, r.stages.save);
            }
        std::cout << "| " << size << " | " << fixed(1e3 * worst.read, 1) << " | " << fixed(1e3 * worst.grid, 1) << " | "
                  << fixed(1e3 * worst.table, 1) << " | " << fixed(1e3 * worst.fitness, 1) << " | "
                  << fixed(1e3 * worst.sort, 1) << " | " << fixed(1e3 * worst.save, 1) << " |\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse_options(argc, argv);
    // The runs measured in a child of this process keep their heap as the
    // program does.
    reuse_freed_memory();
    fs::create_directories(o.folder);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::cout << "Tarsel benchmark: " << cpu_model() << ", " << cores << " cores, fill with "
              << vector_unit_name(widest_vector_unit()) << "; median of " << o.repetitions
              << " fast runs; reference whole runs up to " << o.reference_up_to << " data\n"
              << "Processors at hand at the start: " << fixed(processors_at_hand(), 2) << "\n\n"
              << std::flush;

    bool all_identical = example_files_identical(o);
    std::vector<Row> rows;
    for (int size : o.sizes) {
        const fs::path data = o.folder / ("generated_" + std::to_string(size) + ".fdt");
        std::ofstream(data, std::ios::binary) << bench::generated_data_text(size);
        for (int weight : o.weights) {
            Row row;
            row.size = size;
            row.weight = weight;
            const fs::path fast_result =
                o.folder / ("fast_" + std::to_string(size) + "_" + std::to_string(weight) + ".cdm");
            if (!measure_fast_runs(o, data, fast_result, row) || !measure_program_runs(o, data, fast_result, row)) {
                std::cerr << "a run failed for " << size << " data, weight function " << weight << "\n";
                return 1;
            }
            all_identical = all_identical && row.identical != "DIFFERENT";
            fs::remove(fast_result);
            rows.push_back(row);
            std::cerr << "  done: " << size << " data, weight function " << weight << "\n";
        }
    }
    print_runs_table(rows);
    print_stages_table(o, rows);
    std::cout << "\nProcessors at hand at the end: " << fixed(processors_at_hand(), 2) << "\n";
    if (!all_identical) {
        std::cout << "\nSome result files of the fast and reference fills DIFFER.\n";
        return 1;
    }
    return 0;
}
