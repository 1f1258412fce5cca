/*
 * Runs the inversion's stages in order, read, prepare and rank, from either a file or text.
 */
#include "testing/inversion_run.h"

#include "common/error.h"
#include "weight_functions.h"

namespace tarsel::answer {

namespace {

InversionRun ranked(FaultSlipData data, int weight_number)
{
    // The data have been read by now, so a failure in reading is reported before a bad weight
    // number.
    if (!weight_function(weight_number))
        throw Error("The weight function's number must be 1 to 4.");
    prepare_fault_slip_data(data);
    return rank_data(std::move(data), weight_number);
}

} // namespace

InversionRun run_inversion(const std::string& data_file_name, int weight_number)
{
    return ranked(read_data_file(data_file_name), weight_number);
}

InversionRun run_inversion_on_text(const std::string& text, int weight_number)
{
    return ranked(read_fault_slip_text(text), weight_number);
}

} // namespace tarsel::answer
