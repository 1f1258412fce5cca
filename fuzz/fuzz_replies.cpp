// The console's replies on any text: the choice of the data and result
// files, the weight function menu and the free-form reading behind them.
// Nothing here writes a file; every failure must be one of the dialogue's
// own stops or reports.
#include "common/error.h"
#include "console.h"
#include "driver.h"
#include "free_form.h"
#include "weight_menu.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    tarsel::StreamLineInput replies(in, out);
    const auto data_file = tarsel::select_data_file(replies, out);
    if (data_file)
        tarsel::select_result_file(replies, out, *data_file);
    try {
        const int number = tarsel::determine_weightfunc(replies, out);
        if (number < 1 || number > 4)
            __builtin_trap();
    } catch (const tarsel::Error& e) {
        if (e.kind != tarsel::ErrorKind::bad_reply)
            __builtin_trap();
    }
    tarsel::FreeFormReader reader(replies);
    for (int count = 1; count <= 5; ++count)
        if (const auto values = reader.read_values(count)) {
            if (int(values->size()) != count)
                __builtin_trap();
            for (const tarsel::FreeFormValue& v : *values) {
                tarsel::to_real(v);
                tarsel::to_integer(v);
                tarsel::to_character(v);
            }
        }
    return 0;
}
