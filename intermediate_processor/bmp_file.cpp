/*
 * Turns bitmap bytes into a Picture and back, and moves those bytes from and to disk. Decoding is
 * a chain of checks in a fixed order: the headers are read, the format is judged, the colour table
 * is read, and the pixel rows are measured against the bytes present before the Picture is made
 * and filled. Later steps index the bytes without checks of their own, so they rely on the earlier
 * ones having thrown. Encoding mirrors the layout with a 40-byte header and bottom-up rows, so the
 * row length and bit order must agree in both directions.
 */
#include "bmp_file.h"

#include <filesystem>
#include <fstream>
#include <utility>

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
    throw Error("File " + name + " is not a bitmap with a colour table: " + why + ".", ErrorKind::bad_template);
}

// Low byte first, whatever the machine: 0x36 0x04 gives 0x0436 = 1078. There is no bounds check
// here, so the caller must know that at + 1 lies within b.
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}
// The same four bytes taken as signed, which is how a top-down bitmap's negative height comes
// through.
std::int32_t i32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int32_t>(u32(b, at));
}

// Rounds the row's bits up to whole 32-bit words, then counts bytes: 9 pixels of 8 bits are 72
// bits, (72 + 31) / 32 = 3 words, 12 bytes. The reader and the writer both use it, so their
// padding agrees.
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

// What the headers of a bitmap file tell.
struct BmpHeader {
    std::uint64_t pixel_offset = 0;
    std::uint64_t header_size = 0;
    bool core = false; // the 12-byte core header: 16-bit sizes, 3-byte colours
    std::int64_t width = 0, height = 0;
    bool top_down = false; // rows stored top row first (height then made positive)
    std::uint32_t planes = 0, bits_per_pixel = 0, compression = 0, colours_used = 0;
    std::int32_t x_pels = 0, y_pels = 0;
};

// The file header and the core or info header, refused where the file cannot
// hold them.
BmpHeader read_header(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    // The extra 4 bytes cover the header size field at offset 14, which is read before that size
    // itself can be checked.
    if (bytes.size() < file_header_size + 4)
        malformed(name, "the file is too short for a bitmap header");
    if (bytes[0] != 'B' || bytes[1] != 'M')
        malformed(name, "it does not start with the bitmap signature BM");
    BmpHeader b;
    b.pixel_offset = u32(bytes, 10);
    b.header_size = u32(bytes, 14);
    b.core = b.header_size == core_header_size;
    const std::uint64_t size = b.header_size;
    // The smallest size let through besides the core header is 40, and the last field read below
    // ends 36 bytes into the header. The length check that follows therefore covers the reads of
    // either kind.
    if (!b.core && size != 40 && size != 52 && size != 56 && size != 108 && size != 124)
        malformed(name, "its header of " + std::to_string(size) + " bytes is of no known kind");
    if (file_header_size + size > bytes.size())
        malformed(name, "the file ends inside its header");
    const std::size_t h = file_header_size;
    if (b.core) {
        // Core sizes are unsigned 16-bit, so such a bitmap is never top-down. Compression, colour
        // count and resolution stay 0, and a colour count of 0 later means a full table.
        b.width = u16(bytes, h + 4);
        b.height = u16(bytes, h + 6);
        b.planes = u16(bytes, h + 8);
        b.bits_per_pixel = u16(bytes, h + 10);
        return b;
    }
    b.width = i32(bytes, h + 4);
    b.height = i32(bytes, h + 8);
    b.planes = u16(bytes, h + 12);
    b.bits_per_pixel = u16(bytes, h + 14);
    b.compression = u32(bytes, h + 16);
    b.x_pels = i32(bytes, h + 24);
    b.y_pels = i32(bytes, h + 28);
    b.colours_used = u32(bytes, h + 32);
    return b;
}

// Refuses a bitmap without a colour table or of a size the nets cannot be
// laid out on; a top-down bitmap gets its height made positive.
void check_format(BmpHeader& b, const std::string& name)
{
    if (b.planes != 1)
        malformed(name, "it has " + std::to_string(b.planes) + " colour planes instead of 1");
    // Must come before the shift by bits_per_pixel below and the division by it in read_pixels,
    // which count on 1, 4 or 8.
    if (b.bits_per_pixel != 1 && b.bits_per_pixel != 4 && b.bits_per_pixel != 8)
        malformed(name, "it has " + std::to_string(b.bits_per_pixel) +
                            " bits per pixel; only 1, 4 and 8 have a colour table");
    if (b.compression != 0)
        malformed(name, "it is compressed (method " + std::to_string(b.compression) + ")");
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated without
    // overflow.
    b.top_down = b.height < 0;
    if (b.top_down)
        b.height = -b.height;
    const std::string size = std::to_string(b.width) + " x " + std::to_string(b.height);
    if (b.width < 1 || b.height < 1)
        malformed(name, "its size is " + size);
    // This bound lets the sizes be cast to int later and keeps the pixel data small: at 8 bits the
    // largest picture takes 32768 * 32767 bytes, just under 2^30.
    if (b.width > max_side || b.height > max_side)
        malformed(name, "its size " + size + " exceeds 32767 pixels on a side");
    // A table may be shorter than the depth allows but not longer: 4 bits per pixel permit at most
    // 16 colours.
    if (b.colours_used > 1u << b.bits_per_pixel)
        malformed(name, "it claims " + std::to_string(b.colours_used) + " colours for " +
                            std::to_string(b.bits_per_pixel) + " bits per pixel");
}

// The colour table, stored blue, green, red (and a fourth byte after the core
// header).
std::vector<PaletteColour> read_colour_table(const std::vector<std::uint8_t>& bytes, const BmpHeader& b,
                                             const std::string& name)
{
    // A count of 0 stands for the full table, so 4 bits per pixel give 16 entries.
    const std::uint32_t colours = b.colours_used == 0 ? 1u << b.bits_per_pixel : b.colours_used;
    const std::uint64_t entry_size = b.core ? 3 : 4;
    const std::uint64_t table_start = file_header_size + b.header_size;
    // The product is formed in 64 bits and checked before the table is made, so the loop below
    // stays inside the file.
    if (table_start + colours * entry_size > bytes.size())
        malformed(name, "the file ends inside its colour table");
    std::vector<PaletteColour> table(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = std::size_t(table_start + i * entry_size);
        table[i] = {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    return table;
}

// Refuses pixel rows the file does not hold, before any room is made for them.
// Returns the length of a row in the file: padded to four bytes.
std::uint64_t check_pixel_rows(const std::vector<std::uint8_t>& bytes, const BmpHeader& b, const std::string& name)
{
    const std::uint64_t stride = row_stride(std::uint64_t(b.width), b.bits_per_pixel);
    if (b.pixel_offset < file_header_size + b.header_size)
        malformed(name, "its pixel data would start inside its header");
    // The offset is compared first because the subtraction is unsigned and would wrap if the
    // offset lay past the end. The last row must be there with its padding too.
    if (b.pixel_offset > bytes.size() || stride * std::uint64_t(b.height) > bytes.size() - b.pixel_offset)
        malformed(name, "the file ends before its last row of pixels");
    return stride;
}

// The rows of pixels, the leftmost pixel of a byte in its high bits.
void read_pixels(const std::vector<std::uint8_t>& bytes, const BmpHeader& b, std::uint64_t stride, Picture& p)
{
    const unsigned per_byte = 8 / b.bits_per_pixel;
    const unsigned mask = (1u << b.bits_per_pixel) - 1;
    for (int row = 0; row < p.height; ++row) {
        // row counts in file order, y from the top of the picture. In a bottom-up bitmap of height
        // 3, file row 0 lands at y = 2.
        const int y = b.top_down ? row : p.height - 1 - row;
        const std::size_t row_start = std::size_t(b.pixel_offset + std::uint64_t(row) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t byte = bytes[row_start + std::size_t(x) / per_byte];
            // At 4 bits, x = 0 gives shift 4 (the high half) and x = 1 gives shift 0. At 1 bit the
            // shift runs from 7 down to 0 across a byte.
            const unsigned shift = 8 - b.bits_per_pixel * (unsigned(x) % per_byte + 1);
            p.at(x, y) = std::uint8_t((byte >> shift) & mask);
        }
    }
}

} // namespace

Picture decode_bmp(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    BmpHeader b = read_header(bytes, name);
    check_format(b, name);
    std::vector<PaletteColour> colour_table = read_colour_table(bytes, b, name);
    const std::uint64_t stride = check_pixel_rows(bytes, b, name);
    // Room for the pixels is made after the rows were found in the file, so a short file claiming
    // a huge size is refused without that allocation.
    Picture p = make_picture(int(b.width), int(b.height), int(b.bits_per_pixel), std::move(colour_table));
    p.x_pels_per_meter = b.x_pels;
    p.y_pels_per_meter = b.y_pels;
    read_pixels(bytes, b, stride, p);
    return p;
}

std::vector<std::uint8_t> encode_bmp(const Picture& p)
{
    // The mask keeps the shift in range while the depth is still unchecked; 1, 4 and 8 pass
    // through unchanged, and other depths are refused by the next test.
    const std::size_t max_colours = std::size_t(1) << (p.bits_per_pixel & 15);
    // The pixel count must match the size exactly, since the loop below visits each x and y of the
    // picture.
    if ((p.bits_per_pixel != 1 && p.bits_per_pixel != 4 && p.bits_per_pixel != 8) || p.width < 1 || p.height < 1 ||
        p.width > max_side || p.height > max_side || p.colour_table.empty() || p.colour_table.size() > max_colours ||
        p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
        throw Error("The picture cannot be saved as a bitmap: its size, depth or colour table is out of range.",
                    ErrorKind::bad_picture);
    const std::uint32_t stride = std::uint32_t(row_stride(std::uint64_t(p.width), std::uint64_t(p.bits_per_pixel)));
    const std::uint32_t colours = std::uint32_t(p.colour_table.size());
    // With 256 colours the pixels start at 14 + 40 + 1024 = 1078. Given the limits above, this
    // plus the image size fits in 32 bits.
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
    // A full table is written as 0, which read_colour_table turns back into the full count; a
    // shorter table needs its true length.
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
        // The new row starts as zeros, because pixels are merged in with |= and the padding bytes
        // at its end are not written again.
        b.resize(row_start + stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const unsigned shift = 8 - bits * (unsigned(x) % per_byte + 1);
            // The mask stops a value too large for the depth from spilling into its neighbour: 18
            // at 4 bits is stored as 2.
            b[row_start + std::size_t(x) / per_byte] |= std::uint8_t((p.at(x, y) & mask) << shift);
        }
    }
    return b;
}

bool load_bmp_file(const std::string& path, Picture& picture)
{
    std::error_code ec;
    // On some systems a folder opens as a stream and fails at the first read, which would give an
    // error instead of false. With ec, a failed query does not throw and the open below decides.
    if (std::filesystem::is_directory(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // A short last read sets the fail state but still delivers bytes, hence the gcount test: 70000
    // bytes arrive as 65536 and then 4464. An empty file leaves bytes empty, and decode_bmp
    // refuses it.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (in.eof())
            break;
    }
    if (in.bad())
        throw Error("File " + path + " could not be read.", ErrorKind::file_unreadable);
    // decode_bmp throws before the assignment happens, so a bad file leaves the caller's picture
    // as it was.
    picture = decode_bmp(bytes, path);
    return true;
}

void save_bmp_file(const Picture& picture, const std::string& path)
{
    // Encoding comes first, so a picture that cannot be encoded throws before the path is touched.
    const std::vector<std::uint8_t> bytes = encode_bmp(picture);
    write_file_atomically(path, bytes.data(), bytes.size());
}

} // namespace tarsel::ip
