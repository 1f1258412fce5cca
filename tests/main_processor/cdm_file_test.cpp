#include "cdm_file.h"

#include "fatal_error.h"
#include "ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace tarsel {
namespace {

namespace fs = std::filesystem;

TEST(RadiansToWholeDegrees, RoundingAndWrapEnds)
{
    EXPECT_EQ(radians_to_whole_degrees(0.0f), 0);
    // Less than half a degree short of a full turn is written as 360.
    EXPECT_EQ(radians_to_whole_degrees(std::nextafter(two_pi_f, 0.0f)), 360);
    EXPECT_EQ(radians_to_whole_degrees(float(359.6 * DEG)), 360);
    EXPECT_EQ(radians_to_whole_degrees(float(359.4 * DEG)), 359);
    EXPECT_EQ(radians_to_whole_degrees(-half_pi_f), -90);
    EXPECT_EQ(radians_to_whole_degrees(float(-0.6 * DEG)), -1);
}

class CdmFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<StressGrid>();
        build_stress_grid(*grid, std::cout);
        folder = fs::temp_directory_path() / ("tarsel-cdm-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string contents(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Only the result file, never a temporary one, is left in the folder.
    std::size_t files_in_folder() const
    {
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    std::unique_ptr<StressGrid> grid;
    fs::path folder;
};

TEST_F(CdmFileTest, FixedWidthLinesInGridOrder)
{
    const fs::path target = folder / "run.cdm";
    CDM_save_results(target.string(), *grid);
    const std::string text = contents(target);
    ASSERT_EQ(text.size(), 1544400u);
    EXPECT_EQ(files_in_folder(), 1u);
    for (std::size_t k = 0; k < 59400; ++k) {
        const std::string line = text.substr(k * 26, 26);
        ASSERT_EQ(line.substr(24), "\r\n") << k + 1;
        ASSERT_EQ(line.substr(16, 8), "       0") << k + 1;
        const CdmFields f = cdm_fields_of((*grid)[k]);
        ASSERT_GE(f.sigma1_plunge, 0) << k + 1; // axes printed pointing down
        ASSERT_GE(f.sigma3_plunge, 0) << k + 1;
        ASSERT_EQ(f.phi_tenths, long(k % 11)) << k + 1;
    }
    // Record 1: sigma1 (157.33, 0.00), sigma3 (247.33, 86.58), Phi 0.0.
    EXPECT_EQ(text.substr(0, 24), "157  0 247 87  0       0");
    // Record 12: sigma1 (167.31, -0.59) is written reversed.
    EXPECT_EQ(text.substr(11 * 26, 24), "347  1 247 87  0       0");
    // Record 59400: sigma1 (58.93, -10.00) reversed, sigma3 (328.94, 0.10).
    EXPECT_EQ(text.substr(59399 * 26, 24), "239 10 329  0 10       0");
}

// Every line is the one its own point gives, in a shuffled grid (as after
// the sort) and in one where no two points share an orientation.
TEST_F(CdmFileTest, EveryLineIsItsOwnPoints)
{
    std::mt19937 random(7);
    for (const bool own_orientations : {false, true}) {
        StressGrid& g = *grid;
        std::shuffle(g.begin(), g.end(), random);
        for (std::size_t k = 0; k < g.size(); ++k) {
            g[k].fitness = std::int32_t(random() % 2001) - 1000;
            if (own_orientations)
                g[k].euler_psi += float(k) * 1e-5f;
        }
        const fs::path target = folder / "shuffled.cdm";
        CDM_save_results(target.string(), g);
        const std::string text = contents(target);
        ASSERT_EQ(text.size(), 1544400u);
        for (std::size_t k = 0; k < g.size(); ++k)
            ASSERT_EQ(text.substr(k * 26, 24), format_cdm_line(cdm_fields_of(g[k])))
                << (own_orientations ? "own orientations, " : "shared orientations, ") << "line " << k + 1;
    }
}

// A run writes its file from the grid as it was made and the sort's order,
// without moving the points: the same bytes as from the sorted and shifted
// grid, where fitness values tie by the thousand and where they spread
// wide, and the grid is left as it was.
TEST_F(CdmFileTest, RankingOfTheGridAsMadeWritesTheSortedGridsFile)
{
    std::mt19937 random(11);
    const struct {
        const char* what;
        std::int32_t lowest, spread;
    } cases[] = {{"ties", 0, 40}, {"wide", -20000000, 40000000}, {"one value", 5, 1}};
    for (const auto& c : cases) {
        StressGrid& made = *grid;
        for (StressGridPoint& point : made)
            point.fitness = c.lowest + std::int32_t(random() % std::uint32_t(c.spread));
        const auto before = std::make_unique<StressGrid>(made);
        const GridRanking ranking{rank_order(made), axis_columns_by_orientation(made)};
        AtomicFile by_ranking((folder / "ranking.cdm").string());
        CDM_save_results(by_ranking, made, ranking);
        ASSERT_EQ(std::memcmp(before.get(), &made, sizeof(StressGrid)), 0) << c.what;

        auto sorted = std::make_unique<StressGrid>(made);
        sort_grid_points(*sorted);
        shift_fitness(*sorted);
        CDM_save_results((folder / "sorted.cdm").string(), *sorted);
        ASSERT_EQ(contents(folder / "ranking.cdm"), contents(folder / "sorted.cdm")) << c.what;
    }
}

TEST_F(CdmFileTest, RankingOfAnotherSizeIsRefusedAndWritesNothing)
{
    GridRanking ranking{rank_order(*grid), axis_columns_by_orientation(*grid)};
    ranking.axis_columns.pop_back();
    {
        AtomicFile file((folder / "run.cdm").string());
        EXPECT_THROW(CDM_save_results(file, *grid, ranking), Error);
    }
    EXPECT_EQ(files_in_folder(), 0u);
}

TEST_F(CdmFileTest, ExistingLongerFileIsCut)
{
    const fs::path target = folder / "run.cdm";
    std::ofstream(target) << std::string(2000000, 'x');
    CDM_save_results(target.string(), *grid);
    EXPECT_EQ(fs::file_size(target), 1544400u);
    EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(CdmFileTest, UnwritableTargetsReportFileIoError)
{
    fs::create_directories(folder / "a-folder");
    for (const fs::path& target : {folder / "missing" / "run.cdm", folder / "a-folder"}) {
        try {
            CDM_save_results(target.string(), *grid);
            ADD_FAILURE() << target << " was written";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, ErrorKind::file_unwritable);
            EXPECT_EQ(e.stage, "CDM_save_results");
            EXPECT_EQ(e.message, "File I/O error");
        }
    }
    EXPECT_EQ(files_in_folder(), 1u);
}

// A disk that fills up halfway: the old result file stays as it was and no
// temporary file is left behind.
TEST_F(CdmFileTest, FailedWriteLeavesTheOldFileUntouched)
{
    const fs::path target = folder / "run.cdm";
    std::ofstream(target) << "old results\n";
    const auto save_on_a_full_disk = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            CDM_save_results(target.string(), *grid);
        } catch (const Error& e) {
            std::_Exit(e.message == "File I/O error" ? 3 : 4);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(save_on_a_full_disk(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(contents(target), "old results\n");
    EXPECT_EQ(files_in_folder(), 1u);
}

// Faults of the medium the system cannot be made to show at will, through
// the file calls' seam: each gives the save's report with the system's
// reason beside it, and leaves the old file and no temporary file.
TEST_F(CdmFileTest, FailedCallsGiveTheReportWithTheirReason)
{
    struct Case {
        const char* name;
        FileSystemCalls calls;
        const char* reason;
    };
    FileSystemCalls full = system_file_calls(), failing_sync = full, failing_rename = full;
    full.write_at = [](int, const void*, std::size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
    failing_sync.sync = [](int) { return errno = EIO, -1; };
    failing_rename.rename = [](const char*, const char*) { return errno = EROFS, -1; };
    const Case cases[] = {{"full disk", full, "No space left on device"},
                          {"fsync", failing_sync, "Input/output error"},
                          {"rename", failing_rename, "Read-only file system"}};
    const fs::path target = folder / "run.cdm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(target) << "old results\n";
        FileSystemCallsOverride override(c.calls);
        try {
            CDM_save_results(target.string(), *grid);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, ErrorKind::file_unwritable);
            EXPECT_EQ(e.stage, "CDM_save_results");
            EXPECT_EQ(e.message, "File I/O error");
            EXPECT_EQ(e.detail, "File " + target.string() + " could not be written: " + c.reason + ".");
        }
        EXPECT_EQ(contents(target), "old results\n");
        EXPECT_EQ(files_in_folder(), 1u);
    }
}

} // namespace
} // namespace tarsel
