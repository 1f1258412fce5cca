// Tarsel: the main processor. Asks for a fault-slip data file, a result file
// and a weight function, and writes the CDM result file.
#include "driver.h"

#include <exception>
#include <iostream>

int main()
{
    try {
        auto input = tarsel::make_console_input(std::cout);
        return tarsel::run_tarsel(*input, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cout << std::flush;
        std::cerr << "Tarsel: " << error.what() << "\n";
        return 2;
    }
}
