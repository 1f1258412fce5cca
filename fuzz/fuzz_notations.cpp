// The notation readers on any bytes. The first byte chooses the notation
// (its value modulo 5, in the order of notation_names), a declination
// (bits 3 to 6) and whether the text is read from memory or from a file
// (bit 7); the second the table's reading (bits 0 to 2: a --columns list
// of columns_lists, 0 none; bits 3 and 4: --sense none, N, R or D; bit 5:
// --skip-incomplete; bit 6: the site in a column "id").
// Whatever a reader accepts must pass the checks' range test,
// and its conversion to the data file's notation must read back, datum for
// datum; anything else must be one of the readers' reports, in one line
// with no byte a terminal would act on.
#include "common/error.h"
#include "notations/notations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace tarsel::notations;

constexpr Notation notations[] = {Notation::dipdir, Notation::rhr_rake, Notation::dipdir_rake,
                                  Notation::strike_quadrant_pitch, Notation::csv};
constexpr double declinations[] = {0.0, 2.5, -7.0, 180.0, -180.0, 359.0, 0.1, -0.1};
const std::vector<std::vector<std::string>> columns_lists = {
    {},
    {"dip_direction", "dip", "trend", "plunge", "sense"},
    {"-", "id", "strike", "dip", "dip_side", "pitch", "pitch_from", "sense"},
    {"strike", "dip", "pitch"},
    {"strike", "dip", "rake", "-"},
    {"id", "strike", "dip", "dip_side", "trend", "plunge"},
    {"dd", "dip", "trend", "plunge"},
    {"strike", "dip", "pitch", "pitch_from", "sense", "site"},
};
constexpr char senses[] = {0, 'N', 'R', 'D'};

DataSet read(const std::string& text, const ReadOptions& options, bool from_file)
{
    if (!from_file)
        return read_notation_text(text, options);
    static const int fd = ::memfd_create("data.txt", 0);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        return {};
    return read_notation_file("/proc/self/fd/" + std::to_string(fd), options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    ReadOptions options;
    options.notation = notations[data[0] % 5];
    options.declination = declinations[(data[0] >> 3) & 7];
    options.columns = columns_lists[data[1] & 7];
    options.sense = senses[(data[1] >> 3) & 3];
    options.skip_incomplete = (data[1] & 0x20) != 0;
    if (data[1] & 0x40)
        options.site_column = "id";
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<Datum> first;
    try {
        first = read(text, options, (data[0] & 0x80) != 0).data;
    } catch (const tarsel::Error& e) {
        if (e.stage.empty() || e.message.empty() || tarsel::printable(e.message) != e.message)
            __builtin_trap();
        return 0;
    }
    try {
        check_data(first);
        const std::vector<Datum> again = read_notation_text(fdt_text(first), Notation::dipdir);
        if (again.size() != first.size())
            __builtin_trap();
        for (std::size_t k = 0; k < first.size(); ++k)
            if (again[k].sense != first[k].sense || again[k].remark != first[k].remark)
                __builtin_trap();
    } catch (const tarsel::Error&) {
        __builtin_trap();
    }
    return 0;
}
