#include "fault_data.h"

#include "console.h"
#include "fatal_error.h"
#include "free_form.h"

#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace tarsel {

namespace {

// The lines of a text held in memory, with a test whether any character is
// still unread (a datum's trailing line end counts as read with it).
class TextLines : public LineSource {
public:
    explicit TextLines(const std::string& text) : text_(text) { rewind(); }
    std::optional<std::string> next_line() override
    {
        if (pos_ >= text_.size())
            return std::nullopt;
        std::size_t end = text_.find('\n', pos_);
        std::string line;
        if (end == std::string::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        strip_carriage_return(line);
        return line;
    }
    bool unread_characters_remain() const { return pos_ < text_.size(); }
    // Back to the first datum; a byte-order mark written by some
    // spreadsheet exports is no datum.
    void rewind() { pos_ = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

bool is_valid_sense(char c)
{
    return c != '\0' && std::strchr("NRSDnrsd", c) != nullptr;
}

// One datum, starting at the next line; false when it cannot be read.
bool read_datum(FreeFormReader& reader, FaultSlipDatum& datum)
{
    auto values = reader.read_values(5);
    if (!values)
        return false;
    auto a = to_real((*values)[0]), d = to_real((*values)[1]);
    auto t = to_real((*values)[2]), p = to_real((*values)[3]);
    auto s = to_character((*values)[4]);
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
    FreeFormReader reader(lines);

    // Counting pass: every datum is checked before anything is kept.
    std::int32_t data_count = 0;
    while (lines.unread_characters_remain()) {
        FaultSlipDatum scratch;
        if (!read_datum(reader, scratch))
            throw FatalError("read_data_file", "Invalid data at line number", data_count + 1);
        if (!is_valid_sense(scratch.sense))
            throw FatalError("read_data_file", "Invalid sense in the line number", data_count + 1);
        if (data_count == max_data_count)
            throw FatalError("read_data_file", "More data than the limit of 32767 in the file");
        ++data_count;
    }

    FaultSlipData data;
    try {
        data.resize(std::size_t(data_count));
    } catch (const std::bad_alloc&) {
        throw FatalError("read_data_file", "Memory allocation error");
    }

    // Storing pass.
    lines.rewind();
    for (std::int32_t i = 1; i <= data_count; ++i)
        if (!read_datum(reader, data[std::size_t(i - 1)]))
            throw FatalError("read_data_file", "Invalid data at the line number", i);
    return data;
}

FaultSlipData read_data_file(const std::string& data_file_name)
{
    std::ifstream file(data_file_name, std::ios::binary);
    if (!file)
        throw FatalError("read_data_file", "Data file not found");
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw FatalError("read_data_file", "Data file not found");
    file.close();
    return read_fault_slip_text(text.str());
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
