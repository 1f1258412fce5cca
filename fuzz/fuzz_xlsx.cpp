// The spreadsheet reader on any bytes: the zip, its XML parts, the cells,
// then the table read from them as the csv notation reads one. The first
// byte chooses the sheet (bit 0: the first, or one named "Sheet2") and
// whether a --columns list replaces the header (bit 1). Whatever it
// accepts must pass the checks' range test; anything else must be one of
// the readers' reports, in one line with no byte a terminal would act on.
#include "common/error.h"
#include "notations/notations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarsel::notations;
    if (size == 0)
        return 0;
    ReadOptions options;
    options.notation = Notation::csv;
    if (data[0] & 1)
        options.sheet = "Sheet2";
    if (data[0] & 2)
        options.columns = {"site", "sense", "strike", "dip", "dip_side", "pitch", "pitch_from"};
    options.skip_incomplete = (data[0] & 4) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    DataSet read;
    try {
        read = read_spreadsheet(bytes, options);
    } catch (const tarsel::Error& e) {
        if (e.stage.empty() || e.message.empty() || tarsel::printable(e.message) != e.message)
            __builtin_trap();
        return 0;
    }
    try {
        check_data(read.data);
    } catch (const tarsel::Error&) {
        __builtin_trap();
    }
    return 0;
}
