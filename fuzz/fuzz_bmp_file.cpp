// The bitmap reader on any bytes (the templates are files a user may
// replace): what it takes must save and read back the same; anything else
// must be an Error naming the file.
#include "bmp_file.h"
#include "common/error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const tarsel::ip::Picture picture = tarsel::ip::decode_bmp(bytes, "fuzz.bmp");
        const tarsel::ip::Picture again = tarsel::ip::decode_bmp(tarsel::ip::encode_bmp(picture), "again.bmp");
        if (again.pixels != picture.pixels || again.colour_table != picture.colour_table ||
            again.width != picture.width || again.height != picture.height)
            __builtin_trap();
    } catch (const tarsel::Error&) {
    }
    return 0;
}
