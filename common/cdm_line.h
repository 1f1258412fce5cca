// One line of the CDM result file, the only thing that passes from the
// console program to the picture program.
//
// 24 characters and CR LF: six whole numbers, each right-justified in a
// field of fixed width, blank-padded on the left:
//
//   columns  1-3   sigma1 azimuth   (whole degrees)
//   columns  4-6   sigma1 plunge    (whole degrees, downward positive)
//   columns  7-10  sigma3 azimuth
//   columns 11-13  sigma3 plunge
//   columns 14-16  ten times the stress ratio Phi
//   columns 17-24  fitness relative to the worst candidate
//
// A value too wide for its field is written as asterisks filling it. Readers
// split a line at its blanks, so the widths keep a blank ahead of every field
// after the first in the files the console program writes.
#pragma once

#include <array>
#include <string>

namespace tarsel {

struct CdmFields {
    long long sigma1_azimuth = 0, sigma1_plunge = 0, sigma3_azimuth = 0, sigma3_plunge = 0;
    long long phi_tenths = 0, fitness = 0;
};

// Compatibility: every CDM file on disk and every reader of them has this layout.
inline constexpr int cdm_field_widths[6] = {3, 3, 4, 3, 3, 8};
inline constexpr int cdm_line_length = 24;
// The line end of the platform the files come from: CR LF.
inline constexpr char cdm_line_end[] = "\r\n";
inline constexpr int cdm_line_size = cdm_line_length + 2;

// Writes the line's cdm_line_size bytes (its end included) at out.
void put_cdm_line(char* out, const CdmFields& fields);

// The text of the four axis fields (columns 1 to 13), which the eleven
// stress ratios of an orientation share: made once, copied into each line.
using CdmAxisColumns = std::array<char, 13>;
CdmAxisColumns cdm_axis_columns(const CdmFields& fields);
// The same line as put_cdm_line from its axis columns and last two fields.
void put_cdm_line(char* out, const CdmAxisColumns& axes, long long phi_tenths, long long fitness);
// The line's 24 characters, without its end.
std::string format_cdm_line(const CdmFields& fields);

} // namespace tarsel
