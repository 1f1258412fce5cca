#include "fault_data.h"

#include "common/decimal_number.h"
#include "common/error.h"
#include "common/text_file.h"
#include "free_form.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace tarsel {

namespace {

bool is_valid_sense(char c)
{
    return c != '\0' && std::strchr("NRSDnrsd", c) != nullptr;
}

// The datum's values in file order, as the command line names them.
constexpr const char* value_names[5] = {"dip direction", "dip", "slip azimuth", "slip plunge", "sense"};

// One datum, starting at the next line, with the line of its first value;
// false when it cannot be read, with the first value that does not convert
// in reason (empty when the input ends first). Each value is converted as soon as it is scanned, while its
// line is at hand.
template <class Lines>
bool read_datum(Lines& lines, FaultSlipDatum& datum, std::string& reason)
{
    std::optional<float> reals[4];
    std::optional<char> sense;
    int taken = 0;
    const auto take = [&](const FreeFormValueView& value) {
        if (taken == 0)
            datum.line = std::int64_t(lines.line_number());
        const bool converts = taken < 4 ? (reals[taken] = view_to_real(value)).has_value()
                                        : (sense = view_to_character(value)).has_value();
        if (!converts && reason.empty())
            reason = value.null ? std::string("the ") + value_names[taken] + " is missing (nothing between two commas)"
                                : not_a_float_reason(value_names[taken], value_text(value), ExponentLetters::e_or_d);
        ++taken;
    };
    if (!scan_values(
            5, [&] { return lines.next_line(); }, take)) {
        reason.clear(); // the input ended: the datum is incomplete whatever its values
        return false;
    }
    if (!reals[0] || !reals[1] || !reals[2] || !reals[3] || !sense)
        return false;
    datum.dip_direction = *reals[0];
    datum.dip = *reals[1];
    datum.slip_azimuth = *reals[2];
    datum.slip_plunge = *reals[3];
    datum.sense = *sense;
    return true;
}

// The reader's report of a datum at fault: its ordinal in the report's
// number, the line of the file where it stands beside it.
Error datum_error(ErrorKind kind, const char* message, std::int32_t number, std::int64_t line)
{
    Error error(kind, "read_data_file", message);
    error.datum = number;
    error.line = line;
    return error;
}

// Every datum in file order, each checked as it is read, so that the first
// fault found is the one reported; reading stops at the first datum beyond
// the limit.
template <class Lines>
FaultSlipData read_fault_slip_lines(Lines& lines)
{
    FaultSlipData data;
    while (!lines.at_end()) {
        FaultSlipDatum datum;
        // Compatibility: the reports give the datum's ordinal as its "line number".
        const std::int32_t number = std::int32_t(data.size()) + 1;
        std::string reason;
        if (!read_datum(lines, datum, reason)) {
            Error error = datum_error(ErrorKind::bad_datum, "Invalid data at line number", number,
                                      datum.line > 0 ? datum.line : std::int64_t(lines.line_number()));
            error.reason = reason;
            throw error;
        }
        if (!is_valid_sense(datum.sense))
            throw datum_error(ErrorKind::bad_sense, "Invalid sense in the line number", number, datum.line);
        if (data.size() == std::size_t(max_data_count))
            throw Error(ErrorKind::too_many_data, "read_data_file", "More data than the limit of 32767 in the file");
        data.push_back(datum);
    }
    return data;
}

} // namespace

FaultSlipData read_fault_slip_text(const std::string& text)
{
    TextLines lines(text, LineEnds::cr_or_lf);
    return read_fault_slip_lines(lines);
}

FaultSlipData read_data_file(const std::string& data_file_name)
{
    try {
        // A lone CR ends a line too, as in files from older Macintosh programs.
        TextFile file(data_file_name, LineEnds::cr_or_lf, true);
        return read_fault_slip_lines(file);
    } catch (const Error& e) {
        // The file's own faults, in the report's words: a line too long for
        // any datum, or a file that cannot be read (the system's reason
        // beside the report).
        if (e.kind == ErrorKind::line_too_long) {
            Error error(e.kind, "read_data_file", "Line longer than 65536 characters at line number");
            error.file = e.file;
            error.line = e.line;
            throw error;
        }
        if (e.kind == ErrorKind::file_unreadable) {
            Error error(e.kind, "read_data_file", "Data file not found");
            error.file = e.file;
            error.detail = e.message;
            throw error;
        }
        throw;
    }
}

namespace {

// The side of the lineation's azimuth t from the dip direction a, both in
// degrees: 1 clockwise, -1 anticlockwise, 0 along the dip line. Exact:
// only the difference of the two values is rounded, never to the other side.
float exact_side_of(float a, float t)
{
    double turn = std::fmod(double(t) - double(a), 360.0);
    if (turn < 0.0)
        turn += 360.0;
    if (turn == 0.0 || turn == 180.0)
        return 0.0f;
    return turn < 180.0 ? 1.0f : -1.0f;
}

} // namespace

bool along_strike_unsure(const FaultSlipDatum& f)
{
    const char s = f.sense;
    if (s != 'D' && s != 'd' && s != 'S' && s != 's')
        return false;
    const float a = float(double(f.dip_direction) * DEG);
    const float t = float(double(f.slip_azimuth) * DEG);
    return std::isnan(horizontal_angle_difference(a, t));
}

void prepare_fault_slip_data(FaultSlipData& data)
{
    for (FaultSlipDatum& f : data) {
        const float a = float(double(f.dip_direction) * DEG);
        const float d = float(double(f.dip) * DEG);
        const float t = float(double(f.slip_azimuth) * DEG);
        const float p = float(double(f.slip_plunge) * DEG);
        const AzimuthPlunge plane = make_angle_pair(a, d);
        const AzimuthPlunge line = make_angle_pair(t, p);
        f.normal = azimuth_plunge_to_vector(plane_pole(plane));
        f.slip = azimuth_plunge_to_vector(line);
        const auto reverse = [&] { f.slip = {-f.slip.x, -f.slip.y, -f.slip.z}; };
        const auto side = [&](float a_rad, float t_rad) {
            return f.exact_side ? exact_side_of(f.dip_direction, f.slip_azimuth)
                                : horizontal_angle_difference(a_rad, t_rad);
        };
        switch (f.sense) {
        case 'R':
        case 'r':
            reverse();
            break;
        case 'D':
        case 'd':
            // Dextral: the hanging wall moves so that the lineation lies
            // clockwise of the dip direction; strict, so 0 and NaN keep it.
            if (side(a, t) < 0.0f)
                reverse();
            break;
        case 'S':
        case 's':
            if (side(a, t) > 0.0f)
                reverse();
            break;
        default:
            break;
        }
    }
}

} // namespace tarsel
