/*
 * Checks reading and writing of bitmaps with 1, 4 or 8 bits per pixel. The build helper turns a
 * BmpLayout into file bytes without calling encode_bmp, so decode_bmp meets bytes the writer had
 * no part in, and expect_pixels compares the result with the same layout. The writer is then
 * tested through the reader. Cut and garbled files start from a good built one and must end in an
 * Error naming the file; the last tests load and save in a scratch folder.
 */
#include "bmp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/error.h"
#include "test_support.h"

namespace tarsel::ip {
namespace {

// A bitmap file put together byte by byte, independently of the writer.
struct BmpLayout {
    int width;
    int height; // negative: rows stored top-down
    // Must be 1, 4 or 8: build packs 8 / bits_per_pixel pixels into a byte, and that quotient is 0
    // for greater depths.
    int bits_per_pixel;
    std::vector<PaletteColour> table;
    // Needs abs(height) rows of at least width entries, since build indexes them unchecked. The
    // order is the same for both signs of height.
    std::vector<std::vector<int>> rows; // entry numbers, top row first
    bool core_header = false;
    // Has no effect with core_header, which has no field for the count. A stored 0 stands for the
    // full 2^bits_per_pixel colours.
    bool count_colours = false; // write the number of colours instead of 0
};

// Appends the low bytes of v, lowest first, as the format stores its numbers: put(b, 1078, 4) adds
// 54, 4, 0, 0.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

std::vector<std::uint8_t> build(const BmpLayout& s)
{
    const int rows = std::abs(s.height);
    // Rows are padded to whole groups of 32 bits. A width of 11 takes 4 bytes at 1 bit, 8 at 4
    // bits (44 bits rounded up to 64) and 12 at 8 bits.
    const std::uint32_t stride = std::uint32_t((s.width * s.bits_per_pixel + 31) / 32 * 4);
    const std::uint32_t header = s.core_header ? 12 : 40;
    const std::uint32_t entry = s.core_header ? 3 : 4;
    // The pixels follow the 14-byte file header, the second header and the colour table: 14 + 40 +
    // 4 * 16 = 118 for a full 4-bit table.
    const std::uint32_t offset = 14 + header + entry * std::uint32_t(s.table.size());
    std::vector<std::uint8_t> b{'B', 'M'};
    put(b, offset + stride * std::uint32_t(rows), 4);
    put(b, 0, 4);
    put(b, offset, 4);
    put(b, header, 4);
    if (s.core_header) {
        put(b, std::uint32_t(s.width), 2);
        put(b, std::uint32_t(s.height), 2);
        put(b, 1, 2);
        put(b, std::uint32_t(s.bits_per_pixel), 2);
    } else {
        put(b, std::uint32_t(s.width), 4);
        // A negative height becomes its two's complement, so -3 is stored as FD FF FF FF.
        put(b, std::uint32_t(s.height), 4);
        put(b, 1, 2);
        put(b, std::uint32_t(s.bits_per_pixel), 2);
        put(b, 0, 4);
        put(b, stride * std::uint32_t(rows), 4);
        put(b, 2835, 4);
        put(b, 2835, 4);
        put(b, s.count_colours ? std::uint32_t(s.table.size()) : 0, 4);
        put(b, 0, 4);
    }
    for (const PaletteColour& c : s.table) {
        b.push_back(c.blue);
        b.push_back(c.green);
        b.push_back(c.red);
        if (!s.core_header)
            b.push_back(0);
    }
    for (int r = 0; r < rows; ++r) {
        // With a positive height the bottom row comes first in the file: for 3 rows, r = 0 takes
        // rows[2].
        const std::vector<int>& row = s.rows[std::size_t(s.height < 0 ? r : rows - 1 - r)];
        std::vector<std::uint8_t> bytes(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const int per_byte = 8 / s.bits_per_pixel;
            // The leftmost pixel sits in the highest bits of its byte: at 4 bits x = 0 is shifted
            // by 4 and x = 1 by 0; at 1 bit x = 0 is shifted by 7.
            const int shift = 8 - s.bits_per_pixel * (x % per_byte + 1);
            bytes[std::size_t(x / per_byte)] |= std::uint8_t(row[std::size_t(x)] << shift);
        }
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    return b;
}

// The second channel, 255 - i, differs for each i up to 255, so no two entries are equal and a
// shifted table cannot pass. The products may wrap modulo 256.
std::vector<PaletteColour> colour_table(int n)
{
    std::vector<PaletteColour> t;
    for (int i = 0; i < n; ++i)
        t.push_back({std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i * 7 % 256)});
    return t;
}

// The width of 11 fills no depth's rows exactly: the last used byte is partly empty at 1 and 4
// bits, and padding bytes follow at all three depths.
BmpLayout sample(int bits, int height, bool core = false)
{
    const int max_entry = (1 << bits) - 1;
    BmpLayout s{11, height, bits, colour_table(1 << bits), {}, core};
    for (int y = 0; y < std::abs(height); ++y) {
        std::vector<int> row;
        // The y * 3 term shifts each row against the one above, so at 4 and 8 bits a picture read
        // upside down does not match.
        for (int x = 0; x < s.width; ++x)
            row.push_back((x * 5 + y * 3) % (max_entry + 1));
        s.rows.push_back(row);
    }
    return s;
}

void expect_pixels(const Picture& p, const BmpLayout& s)
{
    // The sizes are asserted, not just expected, because the loops below index s.rows by the
    // picture's own size.
    ASSERT_EQ(p.width, s.width);
    ASSERT_EQ(p.height, std::abs(s.height));
    EXPECT_EQ(p.bits_per_pixel, s.bits_per_pixel);
    EXPECT_EQ(p.colour_table, s.table);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ASSERT_EQ(p.at(x, y), s.rows[std::size_t(y)][std::size_t(x)]) << x << "," << y;
}

TEST(DecodeBmp, ReadsEveryDepthAndRowOrder)
{
    for (int bits : {1, 4, 8}) {
        for (int height : {3, -3}) {
            for (bool core : {false, true}) {
                if (core && height < 0)
                    continue; // the core header has no top-down form
                SCOPED_TRACE(std::to_string(bits) + " bits, height " + std::to_string(height) + (core ? ", core" : ""));
                const BmpLayout s = sample(bits, height, core);
                expect_pixels(decode_bmp(build(s), "sample.bmp"), s);
            }
        }
    }
}

TEST(DecodeBmp, ShortColourTable)
{
    BmpLayout s = sample(8, 2);
    s.table = colour_table(11);
    // The count has to be written here: with 0 the reader would take the table to have 256 entries
    // and read pixel bytes as colours.
    s.count_colours = true;
    // Folds the entry numbers into 0 to 10, so that each pixel still has a colour in the shortened
    // table.
    for (auto& row : s.rows)
        for (int& v : row)
            v %= 11;
    const Picture p = decode_bmp(build(s), "short.bmp");
    EXPECT_EQ(p.colour_table.size(), 11u);
    expect_pixels(p, s);
}

TEST(EncodeBmp, RoundTripKeepsSizeDepthTableAndResolution)
{
    for (int bits : {1, 4, 8}) {
        for (int width : {1, 7, 33}) {
            // At 8 bits the table has 200 colours, fewer than the depth allows, so the round trip
            // also depends on the stored colour count.
            Picture p = make_picture(width, 5, bits, colour_table(bits == 8 ? 200 : 1 << bits));
            // Two different values, so that exchanging the two directions would show.
            p.x_pels_per_meter = 3780;
            p.y_pels_per_meter = 2835;
            for (std::size_t i = 0; i < p.pixels.size(); ++i)
                p.pixels[i] = std::uint8_t(i * 7 % p.colour_table.size());
            const std::vector<std::uint8_t> bytes = encode_bmp(p);
            const Picture q = decode_bmp(bytes, "round.bmp");
            EXPECT_EQ(q.width, p.width);
            EXPECT_EQ(q.height, p.height);
            EXPECT_EQ(q.bits_per_pixel, bits);
            EXPECT_EQ(q.colour_table, p.colour_table);
            EXPECT_EQ(q.pixels, p.pixels);
            EXPECT_EQ(q.x_pels_per_meter, 3780);
            EXPECT_EQ(q.y_pels_per_meter, 2835);
            // Declared file size and bit depth as written.
            EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16, int(bytes.size()));
            // Offset 28 is 14 bytes into the second header, where the 40-byte form keeps the bit
            // depth.
            EXPECT_EQ(bytes[28], bits);
        }
    }
}

// The whole file has 118 + 3 * 8 = 142 bytes. Each row uses 6 of its 8 bytes, so the cuts to 140
// and 141 bytes lose padding only and are still expected to fail.
TEST(DecodeBmp, EveryTruncationIsAnErrorNamingTheFile)
{
    const std::vector<std::uint8_t> whole = build(sample(4, 3));
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        try {
            decode_bmp(part, "cut.bmp");
            ADD_FAILURE() << "a file cut to " << n << " bytes was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("cut.bmp"), std::string::npos) << e.what();
        }
    }
}

TEST(DecodeBmp, GarbledHeadersAreRefusedWithTheirReason)
{
    const std::vector<std::uint8_t> good = build(sample(8, 3));
    struct Case {
        const char* what;
        // Offset from the start of the file; the second header begins at 14, its width is at 18
        // and its height at 22.
        std::size_t at;
        // Lowest byte first: {1, 1, 0, 0} is 257, and {0xF0, 0xFF, 0, 0} is 65520, far past the
        // end of this 1114-byte file.
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"signature", 0, {'P', 'K'}, "signature"},
        {"header size", 14, {99, 0, 0, 0}, "header of 99 bytes"},
        {"24 bits per pixel", 28, {24, 0}, "24 bits per pixel"},
        {"RLE compression", 30, {1, 0, 0, 0}, "compressed"},
        {"two planes", 26, {2, 0}, "2 colour planes"},
        {"width 0", 18, {0, 0, 0, 0}, "size is 0 x 3"},
        {"negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}, "size is -1 x 3"},
        {"height 0", 22, {0, 0, 0, 0}, "size is 11 x 0"},
        {"smallest height", 22, {0, 0, 0, 0x80}, "exceeds 32767"},
        {"huge width", 18, {0xFF, 0xFF, 0xFF, 0x7F}, "exceeds 32767"},
        {"more colours than 8 bits hold", 46, {1, 1, 0, 0}, "claims 257 colours"},
        {"pixels past the end", 10, {0xF0, 0xFF, 0, 0}, "ends before its last row"},
        {"pixels inside the header", 10, {20, 0, 0, 0}, "inside its header"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        // Overwrites in place, so the length and all other fields stay good and the one changed
        // field must cause the refusal.
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + std::ptrdiff_t(c.at));
        try {
            decode_bmp(bad, "garbled.bmp");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("garbled.bmp"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.reason), std::string::npos) << c.what << ": " << m;
        }
    }
}

TEST(DecodeBmp, RandomCorruptionNeverCrashes)
{
    // Each corrupted file either decodes to a consistent picture or is refused;
    // a read past the bytes would show under the address sanitizer.
    const std::vector<std::uint8_t> good = build(sample(4, -5));
    // A fixed seed gives the same 3000 files on each run, so a failing trial can be repeated.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> bad = good;
        const int changes = 1 + int(random() % 4);
        // Positions 0 to 59 cover both headers (54 bytes) and the first bytes of the colour table,
        // where a change affects how the rest is read.
        for (int i = 0; i < changes; ++i)
            bad[random() % 60] = std::uint8_t(random());
        if (trial % 3 == 0)
            bad.resize(random() % bad.size());
        try {
            const Picture p = decode_bmp(bad, "noise.bmp");
            EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * std::size_t(p.height));
            EXPECT_FALSE(p.colour_table.empty());
        } catch (const Error&) {
        }
    }
}

// An absent path and a folder make load_bmp_file return false, while a file with the wrong content
// makes it throw.
TEST(BmpFiles, LoadTellsAMissingFileFromAMalformedOne)
{
    test::ScratchFolder folder;
    Picture p;
    EXPECT_FALSE(load_bmp_file(folder / "absent.bmp", p));
    std::filesystem::create_directory(folder.path() / "folder.bmp");
    EXPECT_FALSE(load_bmp_file(folder / "folder.bmp", p));
    test::write_text_file(folder / "text.bmp", "not a picture at all");
    try {
        load_bmp_file(folder / "text.bmp", p);
        ADD_FAILURE() << "text accepted as a bitmap";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(folder / "text.bmp"), std::string::npos) << e.what();
    }
}

TEST(BmpFiles, SaveReplacesAnExistingFile)
{
    test::ScratchFolder folder;
    // The old content is much longer than the new bitmap, so a tail left over from it would show
    // in the byte comparison.
    test::write_text_file(folder / "out.bmp", std::string(5000, 'x'));
    Picture p = make_picture(3, 2, 4, colour_table(16));
    p.pixels = {1, 2, 3, 4, 5, 15};
    save_bmp_file(p, folder / "out.bmp");
    EXPECT_EQ(test::read_bytes(folder / "out.bmp"), encode_bmp(p));
    EXPECT_EQ(folder.file_names(), std::vector<std::string>{"out.bmp"});
}

TEST(BmpFiles, SaveFailureLeavesNoFileBehind)
{
    test::ScratchFolder folder;
    const Picture p = make_picture(3, 2, 8, colour_table(4));
    // A folder that does not exist, and a name already taken by a folder.
    std::filesystem::create_directory(folder.path() / "taken.bmp");
    for (const std::string& target : {folder / "missing/out.bmp", folder / "taken.bmp"}) {
        try {
            save_bmp_file(p, target);
            ADD_FAILURE() << target << " was written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(folder.file_names(), std::vector<std::string>{"taken.bmp"});
    // Listing the outer folder would not show a file written inside taken.bmp, so that folder is
    // checked separately.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "taken.bmp"));
}

} // namespace
} // namespace tarsel::ip
