// The real Tarsel program run from the tests as a shell runs it: in a
// folder, its words quoted, its replies on standard input, both outputs and
// the status kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace program_runs {

struct Outcome {
    std::string out, err;
    int status = -1;
};

inline std::string contents(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A word for the shell, whatever it holds.
inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// program with args in folder, after the shell's words before (a ulimit,
// say), replies its standard input.
inline Outcome run_program(const std::filesystem::path& folder, const std::string& program,
                           const std::vector<std::string>& args, const std::string& replies = "",
                           const std::string& before = "")
{
    std::string command = "cd " + quote(folder.string()) + " && " + before + quote(program);
    for (const std::string& a : args)
        command.append(" ").append(quote(a));
    const std::filesystem::path in = folder / "in.txt", out = folder / "out.txt", err = folder / "err.txt";
    std::ofstream(in) << replies;
    command += " < " + quote(in.string()) + " > " + quote(out.string()) + " 2> " + quote(err.string());
    const int raw = std::system(command.c_str());
    Outcome r{contents(out), contents(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

} // namespace program_runs
