// Tarsel: the main processor. Asks for a fault-slip data file, a result file
// and a weight function, and writes the CDM result file.
#include "driver.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <new>

int main()
{
    // A file-size limit then makes a write fail (EFBIG), which is reported
    // like any other failed write, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        auto input = tarsel::make_console_input(std::cout);
        return tarsel::run_tarsel(*input, std::cout, std::cerr);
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
