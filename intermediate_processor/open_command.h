// The open command of TarselIP after the user has chosen a CDM file: load it,
// show the names, draw and save the hue picture, then the saturation
// picture, then the two combined (hsv_picture.h). The window runs it from its File > Open action; the batch mode runs
// it once per file named on the command line.
#pragma once

#include <string>

#include "common/error.h"
#include "net_projection.h"
#include "net_state.h"

namespace tarsel::ip {

// Runs the command on cdm_file_name with nets of the given projection; it has
// saved the three pictures when it returns. A jittered axis without direction is
// told as "Zero divide" through view, and the command goes on. Whatever ends it early is thrown as Error, for its
// caller to show:
// - shown as a message: a format error (nothing drawn), a file longer than the
//   entry table, a missing template (after a missing GRY.bmp the hue picture
//   is saved; after a missing RBW.bmp GRY.bmp is not looked for);
// - shown as an error: every other failure (unreadable file, empty fitness
//   range, malformed template, picture not writable).
// Both progress bars end at 0 when the command draws to its end or a template
// is missing; any other failure leaves the stage and progress of its moment.
void run_open_command(NetState& state, const std::string& cdm_file_name, Projection projection, OpenCommandView& view);

// Whether the error is one of the program's own simple messages, shown in a
// plain message box (a format error, a file longer than the entry table, a
// missing template) rather than as an error that ended the command.
inline bool shown_as_message(const Error& e)
{
    return e.kind == ErrorKind::format_error || e.kind == ErrorKind::too_many_entries ||
           e.kind == ErrorKind::template_missing;
}

// The file name part of a path (what follows the last separator).
std::string file_name_part(const std::string& path);

// The folder of the running program's own file, ending with a separator; the
// template bitmaps lie there. Throws Error when it cannot be found.
std::string program_folder();

} // namespace tarsel::ip
