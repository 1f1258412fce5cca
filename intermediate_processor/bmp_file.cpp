#include "bmp_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "ip_error.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr int kMaxSide = 32767; // the net layout holds picture sizes in 16 bits

[[noreturn]] void Malformed(const std::string& name, const std::string& why)
{
    throw TarselIPError("File " + name + " is not a bitmap with a colour table: " + why + ".");
}

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}
std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int32_t>(U32(b, at));
}

std::uint64_t RowStride(std::uint64_t width, std::uint64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}

} // namespace

Picture DecodeBmp(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    const std::size_t size = bytes.size();
    if (size < kFileHeaderSize + 4)
        Malformed(name, "the file is too short for a bitmap header");
    if (bytes[0] != 'B' || bytes[1] != 'M')
        Malformed(name, "it does not start with the bitmap signature BM");
    const std::uint64_t pixelOffset = U32(bytes, 10);
    const std::uint64_t headerSize = U32(bytes, 14);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        Malformed(name, "its header of " + std::to_string(headerSize) + " bytes is of no known kind");
    if (kFileHeaderSize + headerSize > size)
        Malformed(name, "the file ends inside its header");

    const std::size_t h = kFileHeaderSize;
    std::int64_t width, height;
    std::uint32_t planes, bitsPerPixel, compression = 0, coloursUsed = 0;
    std::int32_t xPels = 0, yPels = 0;
    if (core) {
        width = U16(bytes, h + 4);
        height = U16(bytes, h + 6);
        planes = U16(bytes, h + 8);
        bitsPerPixel = U16(bytes, h + 10);
    } else {
        width = I32(bytes, h + 4);
        height = I32(bytes, h + 8);
        planes = U16(bytes, h + 12);
        bitsPerPixel = U16(bytes, h + 14);
        compression = U32(bytes, h + 16);
        xPels = I32(bytes, h + 24);
        yPels = I32(bytes, h + 28);
        coloursUsed = U32(bytes, h + 32);
    }
    if (planes != 1)
        Malformed(name, "it has " + std::to_string(planes) + " colour planes instead of 1");
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
        Malformed(name,
                  "it has " + std::to_string(bitsPerPixel) + " bits per pixel; only 1, 4 and 8 have a colour table");
    if (compression != 0)
        Malformed(name, "it is compressed (method " + std::to_string(compression) + ")");
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width < 1 || height < 1)
        Malformed(name, "its size is " + std::to_string(width) + " x " + std::to_string(height));
    if (width > kMaxSide || height > kMaxSide)
        Malformed(name, "its size " + std::to_string(width) + " x " + std::to_string(height) +
                            " exceeds 32767 pixels on a side");

    const std::uint32_t maxColours = 1u << bitsPerPixel;
    if (coloursUsed > maxColours)
        Malformed(name, "it claims " + std::to_string(coloursUsed) + " colours for " + std::to_string(bitsPerPixel) +
                            " bits per pixel");
    const std::uint32_t colours = coloursUsed == 0 ? maxColours : coloursUsed;
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t tableStart = kFileHeaderSize + headerSize;
    if (tableStart + colours * entrySize > size)
        Malformed(name, "the file ends inside its colour table");

    const std::uint64_t stride = RowStride(std::uint64_t(width), bitsPerPixel);
    if (pixelOffset < tableStart)
        Malformed(name, "its pixel data would start inside its header");
    if (pixelOffset > size || stride * std::uint64_t(height) > size - pixelOffset)
        Malformed(name, "the file ends before its last row of pixels");

    Picture p = MakePicture(int(width), int(height), int(bitsPerPixel), {});
    p.XPelsPerMeter = xPels;
    p.YPelsPerMeter = yPels;
    p.ColourTable.resize(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = std::size_t(tableStart + i * entrySize);
        p.ColourTable[i] = {bytes[at + 2], bytes[at + 1], bytes[at]}; // stored blue, green, red
    }
    const unsigned perByte = 8 / bitsPerPixel;
    const unsigned mask = (1u << bitsPerPixel) - 1;
    for (int row = 0; row < p.Height; ++row) {
        const int y = topDown ? row : p.Height - 1 - row;
        const std::size_t rowStart = std::size_t(pixelOffset + std::uint64_t(row) * stride);
        for (int x = 0; x < p.Width; ++x) {
            const std::uint8_t byte = bytes[rowStart + std::size_t(x) / perByte];
            const unsigned shift = 8 - bitsPerPixel * (unsigned(x) % perByte + 1); // leftmost pixel in the high bits
            p.At(x, y) = std::uint8_t((byte >> shift) & mask);
        }
    }
    return p;
}

std::vector<std::uint8_t> EncodeBmp(const Picture& p)
{
    const std::size_t maxColours = std::size_t(1) << (p.BitsPerPixel & 15);
    if ((p.BitsPerPixel != 1 && p.BitsPerPixel != 4 && p.BitsPerPixel != 8) || p.Width < 1 || p.Height < 1 ||
        p.Width > kMaxSide || p.Height > kMaxSide || p.ColourTable.empty() || p.ColourTable.size() > maxColours ||
        p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height))
        throw TarselIPError(
            "The picture cannot be saved as a bitmap: its size, depth or colour table is out of range.");
    const std::uint32_t stride = std::uint32_t(RowStride(std::uint64_t(p.Width), std::uint64_t(p.BitsPerPixel)));
    const std::uint32_t colours = std::uint32_t(p.ColourTable.size());
    const std::uint32_t pixelOffset = std::uint32_t(kFileHeaderSize + kInfoHeaderSize + 4 * colours);
    const std::uint32_t imageSize = stride * std::uint32_t(p.Height);

    std::vector<std::uint8_t> b;
    b.reserve(pixelOffset + imageSize);
    b.push_back('B');
    b.push_back('M');
    Put32(b, pixelOffset + imageSize);
    Put32(b, 0);
    Put32(b, pixelOffset);
    Put32(b, kInfoHeaderSize);
    Put32(b, std::uint32_t(p.Width));
    Put32(b, std::uint32_t(p.Height)); // positive: rows bottom-up
    Put16(b, 1);
    Put16(b, std::uint32_t(p.BitsPerPixel));
    Put32(b, 0); // no compression
    Put32(b, imageSize);
    Put32(b, std::uint32_t(p.XPelsPerMeter));
    Put32(b, std::uint32_t(p.YPelsPerMeter));
    Put32(b, colours == maxColours ? 0 : colours);
    Put32(b, 0);
    for (const PaletteColour& c : p.ColourTable) {
        b.push_back(c.Blue);
        b.push_back(c.Green);
        b.push_back(c.Red);
        b.push_back(0);
    }
    const unsigned bits = unsigned(p.BitsPerPixel);
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int y = p.Height - 1; y >= 0; --y) {
        const std::size_t rowStart = b.size();
        b.resize(rowStart + stride, 0);
        for (int x = 0; x < p.Width; ++x) {
            const unsigned shift = 8 - bits * (unsigned(x) % perByte + 1);
            b[rowStart + std::size_t(x) / perByte] |= std::uint8_t((p.At(x, y) & mask) << shift);
        }
    }
    return b;
}

bool LoadBmpFile(const std::string& path, Picture& picture)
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
        throw TarselIPError("File " + path + " could not be read.");
    picture = DecodeBmp(bytes, path);
    return true;
}

void SaveBmpFile(const Picture& picture, const std::string& path)
{
    namespace fs = std::filesystem;
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    static std::atomic<unsigned> serial{0};
    const fs::path target(path);
    std::string tempName(".");
    tempName += target.filename().string();
    tempName.append(".").append(std::to_string(::getpid())).append("-").append(std::to_string(serial++));
    tempName.append(".tmp");
    const fs::path temp = target.parent_path() / tempName;
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw TarselIPError("The picture " + path + " could not be written: " + why + ".");
    };
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            fail(std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out)
            fail("writing failed (is the disk full?)");
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec)
        fail(ec.message());
}
