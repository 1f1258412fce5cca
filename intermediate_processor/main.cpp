// TarselIP: draws the hue and saturation pictures of a CDM result file.
// The window comes later; for now the program runs in batch mode only.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "batch.h"
#include "ip_error.h"
#include "open_command.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--batch") == 0) {
    try {
      const std::vector<std::string> args(argv + 2, argv + argc);
      return RunBatch(args, ProgramFolder(), std::cout, std::cerr);
    } catch (const std::exception& e) {
      std::cerr << "TarselIP: " << e.what() << '\n';
      return 1;
    }
  }
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << UsageText();
    return 0;
  }
  if (argc > 1) {
    std::cerr << "TarselIP: unknown option " << argv[1] << "\n" << UsageText();
    return 2;
  }
  std::cerr << "TarselIP: the window is not built yet; use TarselIP --batch [--wulff] FILE.cdm ...\n"
               "(TarselIP --help tells more).\n";
  return 1;
}
