// TarselIP --batch: the open command for each CDM file named on the command
// line, with no window or display. Messages go to err, one line per written
// picture pair to out.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarsel::ip {

// args are the words after "--batch": [--wulff] FILE.cdm ...; template_folder
// holds RBW.bmp and GRY.bmp. Returns the exit status: 0 when every file gave
// both pictures, 1 when any failed, 2 when the words are not understood or
// the pictures' names clash (two are one file, or one is a CDM file of the
// run; nothing is drawn then).
int run_batch(const std::vector<std::string>& args, const std::string& template_folder, std::ostream& out,
              std::ostream& err);

// What TarselIP --help prints.
std::string usage_text();

} // namespace tarsel::ip
