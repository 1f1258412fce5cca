// The open command of TarselIP after the user has chosen a CDM file: load it,
// show the names, draw and save the hue picture and then the saturation
// picture. The window runs it from its File > Open action; the batch mode runs
// it once per file named on the command line.
#pragma once

#include <string>

#include "net_state.h"

namespace tarsel::ip {

// Runs the command on cdm_file_name. Returns true when both pictures were saved;
// false when the load or a template ended it with a message shown through
// view. Throws Error for every other failure (unreadable file, empty
// fitness range, malformed template, picture not writable); the view then
// keeps the stage and progress it had at that moment.
bool run_open_command(NetState& state, const std::string& cdm_file_name, OpenCommandView& view);

// The file name part of a path (what follows the last separator).
std::string file_name_part(const std::string& path);

// The folder of the running program's own file, ending with a separator; the
// template bitmaps lie there. Throws Error when it cannot be found.
std::string program_folder();

} // namespace tarsel::ip
