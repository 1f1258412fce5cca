#include "fault_data.h"

#include "common/error.h"
#include "console.h"
#include "free_form.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

namespace tarsel {

namespace {

// The lines of a text held in memory, as views, with a test whether any
// character is still unread (a datum's trailing line end counts as read
// with it).
class TextLines {
public:
    // A byte-order mark written by some spreadsheet exports is no datum.
    explicit TextLines(std::string_view text) : text_(text), pos_(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0) {}
    std::optional<std::string_view> next_line()
    {
        if (pos_ >= text_.size())
            return std::nullopt;
        std::size_t end = text_.find('\n', pos_);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    bool unread_characters_remain() const { return pos_ < text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_;
};

bool is_valid_sense(char c)
{
    return c != '\0' && std::strchr("NRSDnrsd", c) != nullptr;
}

// One datum, starting at the next line; false when it cannot be read.
bool read_datum(TextLines& lines, FaultSlipDatum& datum)
{
    FreeFormValueView values[5];
    int taken = 0;
    if (!scan_values(
            5, [&] { return lines.next_line(); }, [&](const FreeFormValueView& value) { values[taken++] = value; }))
        return false;
    const auto a = view_to_real(values[0]), d = view_to_real(values[1]);
    const auto t = view_to_real(values[2]), p = view_to_real(values[3]);
    const auto s = view_to_character(values[4]);
    if (!a || !d || !t || !p || !s)
        return false;
    datum.dip_direction = *a;
    datum.dip = *d;
    datum.slip_azimuth = *t;
    datum.slip_plunge = *p;
    datum.sense = *s;
    return true;
}

} // namespace

FaultSlipData read_fault_slip_text(const std::string& text)
{
    TextLines lines(text);
    // One pass: every datum is read and checked in file order, so the first
    // fault found is the one reported, and kept only when it is sound.
    FaultSlipData data;
    data.reserve(std::min<std::size_t>(std::size_t(max_data_count), text.size() / 16 + 1));
    while (lines.unread_characters_remain()) {
        FaultSlipDatum datum;
        // Compatibility: the reports give the datum's ordinal as its "line number".
        const std::int32_t number = std::int32_t(data.size()) + 1;
        if (!read_datum(lines, datum))
            throw Error("read_data_file", "Invalid data at line number", number);
        if (!is_valid_sense(datum.sense))
            throw Error("read_data_file", "Invalid sense in the line number", number);
        if (data.size() == std::size_t(max_data_count))
            throw Error("read_data_file", "More data than the limit of 32767 in the file");
        data.push_back(datum);
    }
    return data;
}

FaultSlipData read_data_file(const std::string& data_file_name)
{
    std::ifstream file(data_file_name, std::ios::binary);
    if (!file)
        throw Error("read_data_file", "Data file not found");
    std::string text;
    char chunk[1 << 16];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        text.append(chunk, std::size_t(file.gcount()));
    if (file.bad())
        throw Error("read_data_file", "Data file not found");
    file.close();
    return read_fault_slip_text(text);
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
        switch (f.sense) {
        case 'R':
        case 'r':
            reverse();
            break;
        case 'D':
        case 'd':
            // Dextral: the hanging wall moves so that the lineation lies
            // clockwise of the dip direction; strict, so 0 and NaN keep it.
            if (horizontal_angle_difference(a, t) < 0.0f)
                reverse();
            break;
        case 'S':
        case 's':
            if (horizontal_angle_difference(a, t) > 0.0f)
                reverse();
            break;
        default:
            break;
        }
    }
}

} // namespace tarsel
