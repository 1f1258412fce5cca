// Tarsel's command line on any words: each is a run, a help or version
// text, or one line saying what is wrong with status 2. Nothing is run.
#include "command_line/command_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Words end at NUL bytes, as in the program's argument vector.
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    const tarsel::ParsedCommandLine p = tarsel::parse_command_line(words);
    if (p.run) {
        if (p.run->data_files.empty() || p.run->weight_number < 1 || p.run->weight_number > 4 || p.status != 0)
            __builtin_trap();
    } else if (p.status == 2) {
        if (p.text.empty() || p.text.back() != '\n' || p.text.find('\n') != p.text.size() - 1)
            __builtin_trap();
    } else if (p.status != 0) {
        __builtin_trap();
    }
    return 0;
}
