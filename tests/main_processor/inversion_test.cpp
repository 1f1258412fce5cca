#include "inversion.h"

#include "cdm_file.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarsel {
namespace {

namespace fs = std::filesystem;

// The stage lines the dialogue prints, in the order the stages run.
const char* const all_stage_lines = "\n"
                                    "   * Initialization     *\n"
                                    "   * Estimating Fitness *\n"
                                    "   * Sorting            *\n"
                                    "   * Saving Results     *\n";

class InversionTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file(const char* name) const { return folder_ / name; }
    static std::string bytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The options of a run that records what it tells.
    InversionOptions telling(int weight_number)
    {
        InversionOptions options;
        options.weight_number = weight_number;
        options.progress.told = [this](const std::string& lines) { told_ += lines; };
        options.progress.fill = [this](double share) { shares_.push_back(share); };
        return options;
    }

    fs::path folder_ = fs::temp_directory_path() / ("tarsel_inversion_" + std::to_string(::getpid()));
    std::string told_;
    std::vector<double> shares_;
};

// The run tells its stages and the fill's share through the callbacks, and
// writes the same result file as a quiet run, which tells nothing. The
// example's data a hundred times over make a fill long enough for the
// calling thread, the one that tells the share, to take part in it.
TEST_F(InversionTest, TellsItsStagesAndWritesWhatAQuietRunWrites)
{
    const FaultSlipData example = read_data_file(TARSEL_EXAMPLE_DATA);
    FaultSlipData many;
    for (int copy = 0; copy < 100; ++copy)
        many.insert(many.end(), example.begin(), example.end());
    const RankedRun run = CDM_inversion(FaultSlipData(many), *open_result_file(file("told.cdm").string()), telling(2));
    EXPECT_EQ(told_, all_stage_lines);
    ASSERT_FALSE(shares_.empty());
    for (std::size_t i = 0; i < shares_.size(); ++i) {
        EXPECT_GE(shares_[i], 0.0);
        EXPECT_LE(shares_[i], 1.0);
        if (i > 0) {
            EXPECT_GE(shares_[i], shares_[i - 1]);
        }
    }
    // Not kept: the run's data and grid are released, its times handed back.
    EXPECT_TRUE(run.data.empty());
    EXPECT_EQ(run.ranked, nullptr);
    EXPECT_GT(run.times.fitness, 0.0);

    InversionOptions quiet;
    quiet.weight_number = 2;
    CDM_inversion(FaultSlipData(many), *open_result_file(file("quiet.cdm").string()), quiet);
    EXPECT_EQ(bytes(file("quiet.cdm")), bytes(file("told.cdm")));
}

// Data already read give the data file's result; a kept run hands back its
// data, their lines and the ranked grid, with its table only when asked.
TEST_F(InversionTest, DataAlreadyReadKeptWithOrWithoutTheTable)
{
    InversionOptions from_file;
    from_file.weight_number = 3;
    CDM_inversion(std::string(TARSEL_EXAMPLE_DATA), *open_result_file(file("file.cdm").string()), from_file);
    for (bool with_table : {false, true}) {
        SCOPED_TRACE(with_table ? "with the table" : "without the table");
        const FaultSlipData read = read_data_file(TARSEL_EXAMPLE_DATA);
        FaultSlipData data = read;
        const std::size_t count = data.size();
        InversionOptions options = telling(3);
        options.keep_run = true;
        options.keep_table = with_table;
        told_.clear();
        const RankedRun run = CDM_inversion(std::move(data), *open_result_file(file("read.cdm").string()), options);
        EXPECT_EQ(told_, all_stage_lines);
        EXPECT_EQ(bytes(file("read.cdm")), bytes(file("file.cdm")));
        ASSERT_EQ(run.data.size(), count);
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_EQ(run.data[k].line, read[k].line) << "datum " << k + 1;
        EXPECT_EQ(run.table.empty(), !with_table);
        // The grid ranked as rank_data ranks the same data in a grid of its own.
        ASSERT_NE(run.ranked, nullptr);
        const RankedRun own = rank_data(run.data, 3, FitnessFill::fast, false);
        int differing = 0;
        for (int k = 0; k < grid_point_count; ++k) {
            const StressGridPoint &a = (*run.ranked)[std::size_t(k)], &b = (*own.ranked)[std::size_t(k)];
            differing += a.fitness != b.fitness || a.euler_theta != b.euler_theta || a.euler_phi != b.euler_phi ||
                         a.euler_psi != b.euler_psi || a.stress_ratio != b.stress_ratio;
        }
        EXPECT_EQ(differing, 0);
    }
}

// A data file that cannot be read ends the run after its first stage line:
// nothing else is told, and the result file is left unwritten.
TEST_F(InversionTest, AnUnreadableDataFileEndsTheRunAfterItsFirstLine)
{
    std::ofstream(file("bad.fdt")) << "not a datum\n";
    {
        const std::unique_ptr<AtomicFile> result = open_result_file(file("bad.cdm").string());
        EXPECT_THROW(CDM_inversion(file("bad.fdt").string(), *result, telling(1)), Error);
    }
    EXPECT_EQ(told_, "\n   * Initialization     *\n");
    EXPECT_TRUE(shares_.empty());
    EXPECT_FALSE(fs::exists(file("bad.cdm")));
}

} // namespace
} // namespace tarsel
