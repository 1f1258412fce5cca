// What the workbench's tests share, with and without the window: a file's
// text, a program run quietly, data of two stress states, and the JSON
// report without the names of files that differ by where each run put them.
#pragma once

#include "testing/known_states.h"
#include "testing/several_states.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarsel::ip::test {

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A shell command's status, its outputs dropped.
inline int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// 42 data of normal faulting with sigma3 east-west and 28 of strike-slip
// with sigma1 east-west, 5 degrees of noise: two states however they are
// counted, as the command line's tests of --states have them.
inline std::string mixture_text()
{
    const answer::testing::Mixture m = answer::testing::two_state_mixtures()[1];
    return answer::testing::several_states_text({m.first, m.second}, {42, 28}, 5.0, 11);
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline nlohmann::json without_names(const std::string& text)
{
    nlohmann::json j = nlohmann::json::parse(text);
    for (const char* key : {"data_file", "result_file", "program", "options"})
        j.erase(key);
    return j;
}

} // namespace tarsel::ip::test
