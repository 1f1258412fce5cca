#include "bmp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "ip_error.h"
#include "test_support.h"

namespace {

// A bitmap file put together byte by byte, independently of the writer.
struct BmpLayout {
    int Width;
    int Height; // negative: rows stored top-down
    int BitsPerPixel;
    std::vector<PaletteColour> Table;
    std::vector<std::vector<int>> Rows; // entry numbers, top row first
    bool CoreHeader = false;
    bool CountColours = false; // write the number of colours instead of 0
};

void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

std::vector<std::uint8_t> Build(const BmpLayout& s)
{
    const int rows = std::abs(s.Height);
    const std::uint32_t stride = std::uint32_t((s.Width * s.BitsPerPixel + 31) / 32 * 4);
    const std::uint32_t header = s.CoreHeader ? 12 : 40;
    const std::uint32_t entry = s.CoreHeader ? 3 : 4;
    const std::uint32_t offset = 14 + header + entry * std::uint32_t(s.Table.size());
    std::vector<std::uint8_t> b{'B', 'M'};
    Put(b, offset + stride * std::uint32_t(rows), 4);
    Put(b, 0, 4);
    Put(b, offset, 4);
    Put(b, header, 4);
    if (s.CoreHeader) {
        Put(b, std::uint32_t(s.Width), 2);
        Put(b, std::uint32_t(s.Height), 2);
        Put(b, 1, 2);
        Put(b, std::uint32_t(s.BitsPerPixel), 2);
    } else {
        Put(b, std::uint32_t(s.Width), 4);
        Put(b, std::uint32_t(s.Height), 4);
        Put(b, 1, 2);
        Put(b, std::uint32_t(s.BitsPerPixel), 2);
        Put(b, 0, 4);
        Put(b, stride * std::uint32_t(rows), 4);
        Put(b, 2835, 4);
        Put(b, 2835, 4);
        Put(b, s.CountColours ? std::uint32_t(s.Table.size()) : 0, 4);
        Put(b, 0, 4);
    }
    for (const PaletteColour& c : s.Table) {
        b.push_back(c.Blue);
        b.push_back(c.Green);
        b.push_back(c.Red);
        if (!s.CoreHeader)
            b.push_back(0);
    }
    for (int r = 0; r < rows; ++r) {
        const std::vector<int>& row = s.Rows[std::size_t(s.Height < 0 ? r : rows - 1 - r)];
        std::vector<std::uint8_t> bytes(stride, 0);
        for (int x = 0; x < s.Width; ++x) {
            const int perByte = 8 / s.BitsPerPixel;
            const int shift = 8 - s.BitsPerPixel * (x % perByte + 1);
            bytes[std::size_t(x / perByte)] |= std::uint8_t(row[std::size_t(x)] << shift);
        }
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    return b;
}

std::vector<PaletteColour> Table(int n)
{
    std::vector<PaletteColour> t;
    for (int i = 0; i < n; ++i)
        t.push_back({std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i * 7 % 256)});
    return t;
}

BmpLayout Sample(int bits, int height, bool core = false)
{
    const int maxEntry = (1 << bits) - 1;
    BmpLayout s{11, height, bits, Table(1 << bits), {}, core};
    for (int y = 0; y < std::abs(height); ++y) {
        std::vector<int> row;
        for (int x = 0; x < s.Width; ++x)
            row.push_back((x * 5 + y * 3) % (maxEntry + 1));
        s.Rows.push_back(row);
    }
    return s;
}

void ExpectPixels(const Picture& p, const BmpLayout& s)
{
    ASSERT_EQ(p.Width, s.Width);
    ASSERT_EQ(p.Height, std::abs(s.Height));
    EXPECT_EQ(p.BitsPerPixel, s.BitsPerPixel);
    EXPECT_EQ(p.ColourTable, s.Table);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            ASSERT_EQ(p.At(x, y), s.Rows[std::size_t(y)][std::size_t(x)]) << x << "," << y;
}

TEST(DecodeBmp, ReadsEveryDepthAndRowOrder)
{
    for (int bits : {1, 4, 8}) {
        for (int height : {3, -3}) {
            for (bool core : {false, true}) {
                if (core && height < 0)
                    continue; // the core header has no top-down form
                SCOPED_TRACE(std::to_string(bits) + " bits, height " + std::to_string(height) + (core ? ", core" : ""));
                const BmpLayout s = Sample(bits, height, core);
                ExpectPixels(DecodeBmp(Build(s), "sample.bmp"), s);
            }
        }
    }
}

TEST(DecodeBmp, ShortColourTable)
{
    BmpLayout s = Sample(8, 2);
    s.Table = Table(11);
    s.CountColours = true;
    for (auto& row : s.Rows)
        for (int& v : row)
            v %= 11;
    const Picture p = DecodeBmp(Build(s), "short.bmp");
    EXPECT_EQ(p.ColourTable.size(), 11u);
    ExpectPixels(p, s);
}

TEST(EncodeBmp, RoundTripKeepsSizeDepthTableAndResolution)
{
    for (int bits : {1, 4, 8}) {
        for (int width : {1, 7, 33}) {
            Picture p = MakePicture(width, 5, bits, Table(bits == 8 ? 200 : 1 << bits));
            p.XPelsPerMeter = 3780;
            p.YPelsPerMeter = 2835;
            for (std::size_t i = 0; i < p.Pixels.size(); ++i)
                p.Pixels[i] = std::uint8_t(i * 7 % p.ColourTable.size());
            const std::vector<std::uint8_t> bytes = EncodeBmp(p);
            const Picture q = DecodeBmp(bytes, "round.bmp");
            EXPECT_EQ(q.Width, p.Width);
            EXPECT_EQ(q.Height, p.Height);
            EXPECT_EQ(q.BitsPerPixel, bits);
            EXPECT_EQ(q.ColourTable, p.ColourTable);
            EXPECT_EQ(q.Pixels, p.Pixels);
            EXPECT_EQ(q.XPelsPerMeter, 3780);
            EXPECT_EQ(q.YPelsPerMeter, 2835);
            // Declared file size and bit depth as written.
            EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16, int(bytes.size()));
            EXPECT_EQ(bytes[28], bits);
        }
    }
}

TEST(DecodeBmp, EveryTruncationIsAnErrorNamingTheFile)
{
    const std::vector<std::uint8_t> whole = Build(Sample(4, 3));
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        try {
            DecodeBmp(part, "cut.bmp");
            ADD_FAILURE() << "a file cut to " << n << " bytes was accepted";
        } catch (const TarselIPError& e) {
            EXPECT_NE(std::string(e.what()).find("cut.bmp"), std::string::npos) << e.what();
        }
    }
}

TEST(DecodeBmp, GarbledHeadersAreRefusedWithTheirReason)
{
    const std::vector<std::uint8_t> good = Build(Sample(8, 3));
    struct Case {
        const char* what;
        std::size_t at;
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
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + std::ptrdiff_t(c.at));
        try {
            DecodeBmp(bad, "garbled.bmp");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const TarselIPError& e) {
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
    const std::vector<std::uint8_t> good = Build(Sample(4, -5));
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> bad = good;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i)
            bad[random() % 60] = std::uint8_t(random());
        if (trial % 3 == 0)
            bad.resize(random() % bad.size());
        try {
            const Picture p = DecodeBmp(bad, "noise.bmp");
            EXPECT_EQ(p.Pixels.size(), std::size_t(p.Width) * std::size_t(p.Height));
            EXPECT_FALSE(p.ColourTable.empty());
        } catch (const TarselIPError&) {
        }
    }
}

TEST(BmpFiles, LoadTellsAMissingFileFromAMalformedOne)
{
    test::ScratchFolder folder;
    Picture p;
    EXPECT_FALSE(LoadBmpFile(folder / "absent.bmp", p));
    std::filesystem::create_directory(folder.Path() / "folder.bmp");
    EXPECT_FALSE(LoadBmpFile(folder / "folder.bmp", p));
    test::WriteTextFile(folder / "text.bmp", "not a picture at all");
    try {
        LoadBmpFile(folder / "text.bmp", p);
        ADD_FAILURE() << "text accepted as a bitmap";
    } catch (const TarselIPError& e) {
        EXPECT_NE(std::string(e.what()).find(folder / "text.bmp"), std::string::npos) << e.what();
    }
}

TEST(BmpFiles, SaveReplacesAnExistingFile)
{
    test::ScratchFolder folder;
    test::WriteTextFile(folder / "out.bmp", std::string(5000, 'x'));
    Picture p = MakePicture(3, 2, 4, Table(16));
    p.Pixels = {1, 2, 3, 4, 5, 15};
    SaveBmpFile(p, folder / "out.bmp");
    EXPECT_EQ(test::ReadBytes(folder / "out.bmp"), EncodeBmp(p));
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"out.bmp"});
}

TEST(BmpFiles, SaveFailureLeavesNoFileBehind)
{
    test::ScratchFolder folder;
    const Picture p = MakePicture(3, 2, 8, Table(4));
    // A folder that does not exist, and a name already taken by a folder.
    std::filesystem::create_directory(folder.Path() / "taken.bmp");
    for (const std::string& target : {folder / "missing/out.bmp", folder / "taken.bmp"}) {
        try {
            SaveBmpFile(p, target);
            ADD_FAILURE() << target << " was written";
        } catch (const TarselIPError& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"taken.bmp"});
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "taken.bmp"));
}

} // namespace
