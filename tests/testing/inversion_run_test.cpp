#include "testing/inversion_run.h"

#include "cdm_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace tarsel::answer {
namespace {

// The run in memory ranks the grid as the program does: the result file
// written from it is the program's, byte for byte.
TEST(InversionRun, RanksTheGridAsTheProgramDoes)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tarsel_answer_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int weight : {2, 3}) {
        const InversionRun run = run_inversion(TARSEL_EXAMPLE_DATA, weight);
        EXPECT_EQ(run.data.back().line, 38); // the example's last datum, on its last line
        CDM_save_results((folder / "answer.cdm").string(), *run.ranked);
        InversionOptions options;
        options.weight_number = weight;
        CDM_inversion(TARSEL_EXAMPLE_DATA, *open_result_file((folder / "program.cdm").string()), options);
        const auto bytes = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(bytes(folder / "answer.cdm"), bytes(folder / "program.cdm")) << "weight function " << weight;
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace tarsel::answer
