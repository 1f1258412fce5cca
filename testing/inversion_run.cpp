#include "testing/inversion_run.h"

#include "common/error.h"
#include "weight_functions.h"

namespace tarsel::answer {

namespace {

InversionRun ranked(FaultSlipData data, std::vector<std::int64_t> lines, int weight_number)
{
    if (!weight_function(weight_number))
        throw Error("The weight function's number must be 1 to 4.");
    prepare_fault_slip_data(data);
    InversionRun run = rank_data(std::move(data), weight_number);
    run.first_lines = std::move(lines);
    return run;
}

} // namespace

InversionRun run_inversion(const std::string& data_file_name, int weight_number)
{
    std::vector<std::int64_t> lines;
    FaultSlipData data = read_data_file(data_file_name, &lines);
    return ranked(std::move(data), std::move(lines), weight_number);
}

InversionRun run_inversion_on_text(const std::string& text, int weight_number)
{
    std::vector<std::int64_t> lines;
    FaultSlipData data = read_fault_slip_text(text, &lines);
    return ranked(std::move(data), std::move(lines), weight_number);
}

} // namespace tarsel::answer
