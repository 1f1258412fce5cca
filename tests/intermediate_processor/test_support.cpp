/*
 * Gives the tests their input files, pictures and scratch folders, and reads results back as
 * bytes. Data files are built as text or pictures in memory and then written in one go, normally
 * into a ScratchFolder that lives as long as the test. Failed text writes and failed opens for
 * reading throw, so a test stops there instead of comparing wrong data.
 */
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "bmp_file.h"

namespace tarsel::ip::test {

ScratchFolder::ScratchFolder()
{
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tarsel_ip_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    // Process ids come round again, so a folder left by an earlier run may bear this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::file_names() const
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void write_cdm_file(const std::string& path, const std::vector<CdmFields>& lines)
{
    std::string text;
    for (const CdmFields& l : lines)
        text += format_cdm_line(l) + cdm_line_end;
    write_text_file(path, text);
}

void write_text_file(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as given. A failed open also shows in the check after the write.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<CdmFields> synthetic_run()
{
    std::vector<CdmFields> lines;
    lines.reserve(59400);
    // Three lines in a row share a fitness, k / 3, which ends at 19799. Line k = 1 is {37, 7, 143,
    // 56, 1, 0}.
    for (int k = 0; k < 59400; ++k) {
        // Multipliers coprime to the ranges walk every azimuth and plunge.
        lines.push_back({(k * 37) % 361, (k * 7) % 91, (k * 53 + 90) % 361, (k * 11 + 45) % 91, k % 11, k / 3});
    }
    return lines;
}

std::vector<std::uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<PaletteColour> grey_table()
{
    std::vector<PaletteColour> table(256);
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    return table;
}

std::unique_ptr<NetState> new_state()
{
    return std::make_unique<NetState>();
}

Picture grey_picture(int width, int height)
{
    Picture p = make_picture(width, height, 8, grey_table());
    std::fill(p.pixels.begin(), p.pixels.end(), background);
    return p;
}

void write_template(const std::string& path, int width, int height, int bits_per_pixel)
{
    const int colours = 1 << bits_per_pixel;
    std::vector<PaletteColour> table(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i) {
        // Needs a depth from 1 to 8. With 4 bits the step is 255 / 15 = 17, so entry 15 is white,
        // 255.
        const auto level = std::uint8_t(i * 255 / (colours - 1));
        table[std::size_t(i)] = {level, level, level};
    }
    Picture picture = make_picture(width, height, bits_per_pixel, std::move(table));
    std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t(colours - 1));
    save_bmp_file(picture, path);
}

} // namespace tarsel::ip::test
