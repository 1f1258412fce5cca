// The fault-slip data reader on any bytes, as a file on disk: every datum it
// accepts is prepared; anything else must be one of its reports, whose
// reason shows no byte a terminal would act on.
#include "common/error.h"
#include "fault_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as a file. The first byte chooses whether the rest is repeated
// until the file passes 600 KB, so that small inputs reach the reader's
// limits (the 32768th datum, a line over 64 KiB).
std::string file_of(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data + (size > 0)), size > 0 ? size - 1 : 0);
    if (size > 1 && (data[0] & 1) != 0) {
        const std::string unit = text;
        while (text.size() < 600 * 1024)
            text += unit;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("data.fdt", 0);
    const std::string text = file_of(data, size);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        return 0;
    try {
        tarsel::FaultSlipData read = tarsel::read_data_file("/proc/self/fd/" + std::to_string(fd));
        tarsel::prepare_fault_slip_data(read);
        if (read.size() > std::size_t(tarsel::max_data_count))
            __builtin_trap();
    } catch (const tarsel::Error& e) {
        if (e.stage.empty() || tarsel::printable(e.reason) != e.reason)
            __builtin_trap();
    }
    return 0;
}
