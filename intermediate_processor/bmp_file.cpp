#include "bmp_file.h"

#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "common/error.h"

namespace tarsel::ip {

namespace {

constexpr std::size_t file_header_size = 14;
constexpr std::size_t core_header_size = 12;
constexpr std::size_t info_header_size = 40;
constexpr int max_side = 32767; // the net layout holds picture sizes in 16 bits

[[noreturn]] void malformed(const std::string& name, const std::string& why)
{
    throw Error("File " + name + " is not a bitmap with a colour table: " + why + ".");
}

std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}
std::int32_t i32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int32_t>(u32(b, at));
}

std::uint64_t row_stride(std::uint64_t width, std::uint64_t bits_per_pixel)
{
    return (width * bits_per_pixel + 31) / 32 * 4;
}

void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFFu);
    put16(b, v >> 16);
}

} // namespace

Picture decode_bmp(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    const std::size_t size = bytes.size();
    if (size < file_header_size + 4)
        malformed(name, "the file is too short for a bitmap header");
    if (bytes[0] != 'B' || bytes[1] != 'M')
        malformed(name, "it does not start with the bitmap signature BM");
    const std::uint64_t pixel_offset = u32(bytes, 10);
    const std::uint64_t header_size = u32(bytes, 14);
    const bool core = header_size == core_header_size;
    if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
        header_size != 124)
        malformed(name, "its header of " + std::to_string(header_size) + " bytes is of no known kind");
    if (file_header_size + header_size > size)
        malformed(name, "the file ends inside its header");

    const std::size_t h = file_header_size;
    std::int64_t width, height;
    std::uint32_t planes, bits_per_pixel, compression = 0, colours_used = 0;
    std::int32_t x_pels = 0, y_pels = 0;
    if (core) {
        width = u16(bytes, h + 4);
        height = u16(bytes, h + 6);
        planes = u16(bytes, h + 8);
        bits_per_pixel = u16(bytes, h + 10);
    } else {
        width = i32(bytes, h + 4);
        height = i32(bytes, h + 8);
        planes = u16(bytes, h + 12);
        bits_per_pixel = u16(bytes, h + 14);
        compression = u32(bytes, h + 16);
        x_pels = i32(bytes, h + 24);
        y_pels = i32(bytes, h + 28);
        colours_used = u32(bytes, h + 32);
    }
    if (planes != 1)
        malformed(name, "it has " + std::to_string(planes) + " colour planes instead of 1");
    if (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8)
        malformed(name,
                  "it has " + std::to_string(bits_per_pixel) + " bits per pixel; only 1, 4 and 8 have a colour table");
    if (compression != 0)
        malformed(name, "it is compressed (method " + std::to_string(compression) + ")");
    const bool top_down = height < 0;
    if (top_down)
        height = -height;
    if (width < 1 || height < 1)
        malformed(name, "its size is " + std::to_string(width) + " x " + std::to_string(height));
    if (width > max_side || height > max_side)
        malformed(name, "its size " + std::to_string(width) + " x " + std::to_string(height) +
                            " exceeds 32767 pixels on a side");

    const std::uint32_t max_colours = 1u << bits_per_pixel;
    if (colours_used > max_colours)
        malformed(name, "it claims " + std::to_string(colours_used) + " colours for " + std::to_string(bits_per_pixel) +
                            " bits per pixel");
    const std::uint32_t colours = colours_used == 0 ? max_colours : colours_used;
    const std::uint64_t entry_size = core ? 3 : 4;
    const std::uint64_t table_start = file_header_size + header_size;
    if (table_start + colours * entry_size > size)
        malformed(name, "the file ends inside its colour table");

    const std::uint64_t stride = row_stride(std::uint64_t(width), bits_per_pixel);
    if (pixel_offset < table_start)
        malformed(name, "its pixel data would start inside its header");
    if (pixel_offset > size || stride * std::uint64_t(height) > size - pixel_offset)
        malformed(name, "the file ends before its last row of pixels");

    Picture p = make_picture(int(width), int(height), int(bits_per_pixel), {});
    p.x_pels_per_meter = x_pels;
    p.y_pels_per_meter = y_pels;
    p.colour_table.resize(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = std::size_t(table_start + i * entry_size);
        p.colour_table[i] = {bytes[at + 2], bytes[at + 1], bytes[at]}; // stored blue, green, red
    }
    const unsigned per_byte = 8 / bits_per_pixel;
    const unsigned mask = (1u << bits_per_pixel) - 1;
    for (int row = 0; row < p.height; ++row) {
        const int y = top_down ? row : p.height - 1 - row;
        const std::size_t row_start = std::size_t(pixel_offset + std::uint64_t(row) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t byte = bytes[row_start + std::size_t(x) / per_byte];
            const unsigned shift = 8 - bits_per_pixel * (unsigned(x) % per_byte + 1); // leftmost pixel in the high bits
            p.at(x, y) = std::uint8_t((byte >> shift) & mask);
        }
    }
    return p;
}

std::vector<std::uint8_t> encode_bmp(const Picture& p)
{
    const std::size_t max_colours = std::size_t(1) << (p.bits_per_pixel & 15);
    if ((p.bits_per_pixel != 1 && p.bits_per_pixel != 4 && p.bits_per_pixel != 8) || p.width < 1 || p.height < 1 ||
        p.width > max_side || p.height > max_side || p.colour_table.empty() || p.colour_table.size() > max_colours ||
        p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
        throw Error("The picture cannot be saved as a bitmap: its size, depth or colour table is out of range.");
    const std::uint32_t stride = std::uint32_t(row_stride(std::uint64_t(p.width), std::uint64_t(p.bits_per_pixel)));
    const std::uint32_t colours = std::uint32_t(p.colour_table.size());
    const std::uint32_t pixel_offset = std::uint32_t(file_header_size + info_header_size + 4 * colours);
    const std::uint32_t image_size = stride * std::uint32_t(p.height);

    std::vector<std::uint8_t> b;
    b.reserve(pixel_offset + image_size);
    b.push_back('B');
    b.push_back('M');
    put32(b, pixel_offset + image_size);
    put32(b, 0);
    put32(b, pixel_offset);
    put32(b, info_header_size);
    put32(b, std::uint32_t(p.width));
    put32(b, std::uint32_t(p.height)); // positive: rows bottom-up
    put16(b, 1);
    put16(b, std::uint32_t(p.bits_per_pixel));
    put32(b, 0); // no compression
    put32(b, image_size);
    put32(b, std::uint32_t(p.x_pels_per_meter));
    put32(b, std::uint32_t(p.y_pels_per_meter));
    put32(b, colours == max_colours ? 0 : colours);
    put32(b, 0);
    for (const PaletteColour& c : p.colour_table) {
        b.push_back(c.blue);
        b.push_back(c.green);
        b.push_back(c.red);
        b.push_back(0);
    }
    const unsigned bits = unsigned(p.bits_per_pixel);
    const unsigned per_byte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int y = p.height - 1; y >= 0; --y) {
        const std::size_t row_start = b.size();
        b.resize(row_start + stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const unsigned shift = 8 - bits * (unsigned(x) % per_byte + 1);
            b[row_start + std::size_t(x) / per_byte] |= std::uint8_t((p.at(x, y) & mask) << shift);
        }
    }
    return b;
}

bool load_bmp_file(const std::string& path, Picture& picture)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (in.eof())
            break;
    }
    if (in.bad())
        throw Error("File " + path + " could not be read.");
    picture = decode_bmp(bytes, path);
    return true;
}

void save_bmp_file(const Picture& picture, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = encode_bmp(picture);
    write_file_atomically(path, bytes.data(), bytes.size());
}

} // namespace tarsel::ip
