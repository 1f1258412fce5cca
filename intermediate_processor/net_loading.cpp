#include "net_loading.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "common/decimal_number.h"
#include "common/error.h"
#include "common/rounding.h"

namespace tarsel::ip {

namespace {

// Blanks and control characters (codes 32 and below) removed from both ends.
std::string_view trim_controls(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

// The lines of a text: a line ends at CR LF, LF or CR; a line end after the
// last line adds no empty line. Stops counting past limit lines.
std::vector<std::string_view> split_lines(std::string_view text, std::size_t limit)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size() && lines.size() <= limit) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

std::string read_whole_file(const std::string& file_name)
{
    std::error_code ec;
    if (std::filesystem::is_directory(file_name, ec))
        throw Error("File " + file_name + " could not be opened: it is a folder.");
    std::ifstream in(file_name, std::ios::binary);
    if (!in)
        throw Error("File " + file_name + " could not be opened: " + std::strerror(errno) + ".");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error("File " + file_name + " could not be read.");
    return text;
}

// Sets the entry bar back to 0 when a pass over the lines ends, however it
// ends.
class EntryBarReset {
public:
    explicit EntryBarReset(OpenCommandView& view) : view_(view) {}
    ~EntryBarReset() { view_.set_progress2(0); }
    EntryBarReset(const EntryBarReset&) = delete;
    EntryBarReset& operator=(const EntryBarReset&) = delete;

private:
    OpenCommandView& view_;
};

// The lines into the entry table, in file order. EntryCount counts the lines
// read in full, so a format error leaves it at the lines before the bad one:
// nothing is drawn from entries this load never filled.
void read_entries(NetState& state, const std::vector<std::string_view>& lines, OpenCommandView& view)
{
    const EntryBarReset reset(view);
    state.EntryCount = 0;
    for (std::uint32_t k = 1; k <= lines.size(); ++k) {
        view.set_progress2(int(k));
        ParseCdmLine(state, k, lines[k - 1]);
        state.EntryCount = k;
    }
}

} // namespace

CdmField NextField(std::string_view& rest)
{
    const std::size_t blank = rest.find(' ');
    const std::string_view field = blank == std::string_view::npos ? rest : rest.substr(0, blank);
    if (blank != std::string_view::npos)
        rest = trim_controls(rest.substr(blank + 1));
    const std::optional<float> value = decimal_to_float(field, ExponentLetters::e_only);
    return {value.value_or(0.0f), value.has_value()};
}

void ParseCdmLine(NetState& state, std::uint32_t k, std::string_view line)
{
    if (k < 1 || k > entry_table_size)
        throw Error("Line number " + std::to_string(k) + " lies outside the entry table.");
    CdmEntry& entry = state.Entries[k - 1];
    float* const angles[4] = {&entry.Sigma1Azimuth, &entry.Sigma1Plunge, &entry.Sigma3Azimuth, &entry.Sigma3Plunge};
    std::string_view rest = trim_controls(line);
    for (int field = 0; field < 6; ++field) {
        const CdmField f = NextField(rest);
        if (!f.valid)
            throw Error("Format error at line #" + std::to_string(k), Shown::as_message);
        if (field < 4)
            *angles[field] = f.value;
        else if (field == 4)
            entry.PhiTenths = static_cast<std::uint8_t>(low_bits32(round_half_even(f.value)) & 0xFFu);
        else
            entry.Fitness = low_bits32(round_half_even(f.value));
    }
    if (entry.Fitness > state.MaxFitness)
        state.MaxFitness = entry.Fitness;
    if (entry.Fitness < state.MinFitness)
        state.MinFitness = entry.Fitness;
}

void MakePictureNames(NetState& state)
{
    const std::string& name = state.CdmFileName;
#ifdef _WIN32
    const std::size_t folder_end = name.find_last_of("\\/:");
#else
    const std::size_t folder_end = name.find_last_of('/');
#endif
    const std::size_t file_start = folder_end == std::string::npos ? 0 : folder_end + 1;
    const std::size_t point = name.rfind('.');
    const std::string stem = point != std::string::npos && point >= file_start ? name.substr(0, point) : name;
    state.HueFileName = stem + "_hue.bmp";
    state.SatFileName = stem + "_sat.bmp";
}

void LoadCdmFile(NetState& state, const std::string& file_name, OpenCommandView& view)
{
    view.set_stage(" Loading Data");
    const std::string text = read_whole_file(file_name);
    const std::vector<std::string_view> lines = split_lines(text, entry_table_size);
    if (lines.size() > entry_table_size)
        throw Error("File " + file_name + " has more than " + std::to_string(entry_table_size) +
                        " lines; a CDM result file has at most " + std::to_string(entry_table_size) + ".",
                    Shown::as_message);

    state.MaxFitness = 0;
    state.MinFitness = 0xFFFFFFFFu;
    view.set_progress2_max(int(entry_table_size));
    read_entries(state, lines, view);
    if (state.MaxFitness == state.MinFitness)
        throw Error("File " + file_name + " cannot be drawn: all its fitness values are " +
                    std::to_string(state.MaxFitness) +
                    ", so the fitness range of the saturation scale is empty (division by zero).");

    state.CdmFileName = file_name;
    MakePictureNames(state);
}

} // namespace tarsel::ip
