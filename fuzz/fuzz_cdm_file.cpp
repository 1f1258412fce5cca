// TarselIP's open command on any bytes as a CDM file: the loader, and both
// pictures of whatever it loads. Everything that ends the command must be an
// Error; a picture that is written must be a bitmap the reader takes back.
#include "bmp_file.h"
#include "common/atomic_file.h"
#include "common/error.h"
#include "net_state.h"
#include "open_command.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string scratch_folder()
{
    char name[] = "/tmp/tarsel-fuzz-cdm-XXXXXX";
    if (!::mkdtemp(name))
        std::abort();
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = scratch_folder();
    static const auto state = [] {
        auto s = std::make_unique<tarsel::ip::NetState>();
        s->ProgramFolder = TARSEL_TEMPLATES_DIR "/";
        return s;
    }();
    // Flushing every picture to the disk only slows the search down.
    tarsel::FileSystemCalls calls = tarsel::system_file_calls();
    calls.sync = [](int) { return 0; };
    const tarsel::FileSystemCallsOverride no_sync(calls);

    const std::string cdm = folder + "/run.cdm";
    std::ofstream(cdm, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + (size > 0)), std::streamsize(size > 0 ? size - 1 : 0));
    const auto projection = size > 0 && (data[0] & 1) ? tarsel::ip::Projection::wulff : tarsel::ip::Projection::schmidt;
    tarsel::ip::QuietView view;
    try {
        tarsel::ip::run_open_command(*state, cdm, projection, view);
        tarsel::ip::Picture picture;
        if (!tarsel::ip::load_bmp_file(state->SatFileName, picture))
            __builtin_trap();
    } catch (const tarsel::Error&) {
    }
    return 0;
}
