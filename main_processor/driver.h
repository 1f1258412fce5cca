// The console program's entry: banner, choice of the data and result files,
// the weight function's menu, then the inversion (inversion.h), its stage
// lines on the console.
#pragma once

#include "common/atomic_file.h"
#include "console.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace tarsel {

// The longest file name the dialogue takes.
inline constexpr std::size_t file_name_length = 300;

// The whole program: returns the exit status (0 after a written result file
// and after the user's own stops; non-zero after any failure).
int run_tarsel(LineInput& in, std::ostream& out, std::ostream& err);

// The chosen data file's full path; nothing when the user cancelled (an
// empty reply or the end of input).
std::optional<std::string> select_data_file(LineInput& in, std::ostream& out);
// The name proposed for the results of a data file: its extension replaced
// by .cdm, or _result.cdm in its place when the data file is a .cdm file.
std::string proposed_result_name(const std::string& data_file_name);
// The chosen result file's full path, proposing proposed_result_name, which
// an empty reply accepts; never the data file itself. Nothing at the end of
// input.
std::optional<std::string> select_result_file(LineInput& in, std::ostream& out, const std::string& data_file_name);

// One CDM inversion from the data file to the result file (whose temporary
// file is already made); returns the exit status after the result file was
// written or a fatal error was reported.
int CDM_execute(const std::string& data_file_name, AtomicFile& result_file, LineInput& in, std::ostream& out,
                std::ostream& err);

// A typed file name as the program uses it: blanks around it dropped, "~/"
// expanded and made absolute against the current folder.
std::string full_path_of(const std::string& reply);

} // namespace tarsel
