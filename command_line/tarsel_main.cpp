// Tarsel: the main processor. Without arguments it asks for a fault-slip
// data file, a result file and a weight function, and writes the CDM result
// file; with arguments (Tarsel --help) it runs without prompts and reports
// the answer.
#include "command_line/command_line.h"
#include "command_line/command_line_run.h"
#include "driver.h"
#include "work_memory.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <unistd.h>

namespace {

int run(int argc, char** argv)
{
    if (argc < 2) {
        auto input = tarsel::make_console_input(std::cout);
        return tarsel::run_tarsel(*input, std::cout, std::cerr);
    }
    const tarsel::ParsedCommandLine parsed = tarsel::parse_command_line({argv + 1, argv + argc});
    if (!parsed.run) {
        (parsed.status == 0 ? std::cout : std::cerr) << parsed.text;
        return parsed.status;
    }
    return tarsel::run_command_line(*parsed.run, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit then makes a write fail (EFBIG), which is reported
    // like any other failed write, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    tarsel::reuse_freed_memory();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << std::flush;
        std::cerr << "Tarsel: not enough memory to go on.\n";
        return 1;
    } catch (const std::exception& error) {
        std::cout << std::flush;
        std::cerr << "Tarsel: " << error.what() << "\n";
        return 2;
    }
}
