#include "net_loading.h"

#include <optional>
#include <utility>

#include "common/decimal_number.h"
#include "common/error.h"
#include "common/rounding.h"
#include "common/text_file.h"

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

// The number of lines of the file, counted up to one past the table's size,
// so that a file of any size, or one still growing, is read only that far.
std::uint32_t count_lines(const std::string& file_name)
{
    TextFile file(file_name, LineEnds::cr_or_lf);
    std::uint32_t count = 0;
    while (count <= entry_table_size && file.next_line())
        ++count;
    return count;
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

// The first count lines into the entry table, in file order. EntryCount
// counts the lines read in full, so a format error leaves it at the lines
// before the bad one: nothing is drawn from entries this load never filled.
void read_entries(NetState& state, const std::string& file_name, std::uint32_t count, OpenCommandView& view)
{
    const EntryBarReset reset(view);
    TextFile file(file_name, LineEnds::cr_or_lf);
    state.EntryCount = 0;
    for (std::uint32_t k = 1; k <= count; ++k) {
        const std::optional<std::string_view> line = file.next_line();
        if (!line)
            break; // the file was cut short since it was counted
        view.set_progress2(int(k));
        ParseCdmLine(state, k, *line);
        state.EntryCount = k;
    }
}

} // namespace

CdmField NextField(std::string_view& rest)
{
    // Compatibility: fields are separated by blanks only; a tab was always a format error.
    const std::size_t blank = rest.find(' ');
    const std::string_view field = blank == std::string_view::npos ? rest : rest.substr(0, blank);
    if (blank != std::string_view::npos)
        rest = trim_controls(rest.substr(blank + 1));
    const std::optional<float> value = decimal_to_float(field, ExponentLetters::e_only);
    return {value.value_or(0.0f), value.has_value(), blank == std::string_view::npos};
}

void ParseCdmLine(NetState& state, std::uint32_t k, std::string_view line)
{
    if (k < 1 || k > entry_table_size)
        throw Error("Line number " + std::to_string(k) + " lies outside the entry table.", ErrorKind::bad_entry);
    CdmEntry& entry = state.Entries[k - 1];
    float* const angles[4] = {&entry.Sigma1Azimuth, &entry.Sigma1Plunge, &entry.Sigma3Azimuth, &entry.Sigma3Plunge};
    std::string_view rest = trim_controls(line);
    for (int field = 0; field < 6; ++field) {
        const CdmField f = NextField(rest);
        if (!f.valid)
            throw Error("Format error at line #" + std::to_string(k), ErrorKind::format_error);
        if (field < 4)
            *angles[field] = f.value;
        else if (field == 4)
            // Compatibility: the ratio keeps its lowest 8 bits, the fitness its lowest 32.
            entry.PhiTenths = static_cast<std::uint8_t>(low_bits32(round_half_even(f.value)) & 0xFFu);
        else
            entry.Fitness = low_bits32(round_half_even(f.value));
        // A line that ends before its sixth number is malformed: the last
        // field must not stand for the missing ones, which would draw
        // values the file never held.
        if (f.last && field < 5)
            throw Error("Format error at line #" + std::to_string(k), ErrorKind::format_error);
    }
    if (entry.Fitness > state.MaxFitness)
        state.MaxFitness = entry.Fitness;
    if (entry.Fitness < state.MinFitness)
        state.MinFitness = entry.Fitness;
}

PictureNames picture_names(const std::string& cdm_file_name)
{
    const std::string& name = cdm_file_name;
#ifdef _WIN32
    const std::size_t folder_end = name.find_last_of("\\/:");
#else
    const std::size_t folder_end = name.find_last_of('/');
#endif
    const std::size_t file_start = folder_end == std::string::npos ? 0 : folder_end + 1;
    const std::size_t point = name.rfind('.');
    const std::string stem = point != std::string::npos && point >= file_start ? name.substr(0, point) : name;
    return {stem + "_hue.bmp", stem + "_sat.bmp", stem + "_hsv.png"};
}

void MakePictureNames(NetState& state)
{
    PictureNames names = picture_names(state.CdmFileName);
    state.HueFileName = std::move(names.hue);
    state.SatFileName = std::move(names.sat);
    state.HsvFileName = std::move(names.hsv);
}

void LoadCdmFile(NetState& state, const std::string& file_name, OpenCommandView& view)
{
    view.set_stage(" Loading Data");
    // Counted first, so that a file too long for the table is refused
    // before anything of it is read into the table.
    const std::uint32_t count = count_lines(file_name);
    if (count > entry_table_size)
        throw Error("File " + file_name + " has more than " + std::to_string(entry_table_size) +
                        " lines; a CDM result file has at most " + std::to_string(entry_table_size) + ".",
                    ErrorKind::too_many_entries);

    state.MaxFitness = 0;
    state.MinFitness = 0xFFFFFFFFu;
    view.set_progress2_max(int(entry_table_size));
    read_entries(state, file_name, count, view);
    if (state.MaxFitness == state.MinFitness)
        throw Error("File " + file_name + " cannot be drawn: all its fitness values are " +
                        std::to_string(state.MaxFitness) +
                        ", so the fitness range of the saturation scale is empty (division by zero).",
                    ErrorKind::flat_fitness);

    state.CdmFileName = file_name;
    MakePictureNames(state);
}

} // namespace tarsel::ip
