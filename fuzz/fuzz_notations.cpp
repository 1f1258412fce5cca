// The notation readers on any bytes. The first byte chooses the notation
// (its value modulo 5, in the order of notation_names), a declination
// (bits 3 to 6) and whether the text is read from memory or from a file
// (bit 7). Whatever a reader accepts must pass the checks' range test,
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

std::vector<Datum> read(const std::string& text, Notation notation, double declination, bool from_file)
{
    if (!from_file)
        return read_notation_text(text, notation, declination);
    static const int fd = ::memfd_create("data.txt", 0);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        return {};
    return read_notation_file("/proc/self/fd/" + std::to_string(fd), notation, declination);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Notation notation = notations[data[0] % 5];
    const double declination = declinations[(data[0] >> 3) & 7];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<Datum> first;
    try {
        first = read(text, notation, declination, (data[0] & 0x80) != 0);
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
