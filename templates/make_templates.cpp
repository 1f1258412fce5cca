// Writes the two template bitmaps of TarselIP, RBW.bmp and GRY.bmp, into the
// folder given as argument (the current folder without one). Both are
// 770 x 385 (the size of the picture window), 8 bits per pixel, all white.
//   RBW.bmp: entries 0 to 10 are the stress ratio 0.0 to 1.0 as hues at full
//            saturation and value, from blue (0.0) through cyan, green and
//            yellow to red (1.0); entry 11 is black, 12 white, the rest a
//            neutral grey so that an unexpected class stands out.
//   GRY.bmp: entry i is the grey level i.
// The files are checked in beside this program, so TarselIP runs without it.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "palette_canvas.h"

namespace tarsel::ip {

namespace {

constexpr int picture_width = 770;
constexpr int picture_height = 385;

// Hue h in whole degrees (0 to 240, a multiple of 12) at full saturation and
// value; 255 * f / 60 is whole for every such hue.
PaletteColour hue(int h)
{
    const int f = h % 60;
    const std::uint8_t rising = std::uint8_t(255 * f / 60), falling = std::uint8_t(255 * (60 - f) / 60);
    switch (h / 60) {
    case 0:
        return {255, rising, 0};
    case 1:
        return {falling, 255, 0};
    case 2:
        return {0, 255, rising};
    case 3:
        return {0, falling, 255};
    default:
        return {0, 0, 255};
    }
}

Picture hue_template()
{
    std::vector<PaletteColour> table(256, PaletteColour{128, 128, 128});
    for (int i = 0; i <= 10; ++i)
        table[std::size_t(i)] = hue(240 - 24 * i);
    table[11] = {0, 0, 0};
    table[12] = {255, 255, 255};
    Picture p = make_picture(picture_width, picture_height, 8, table);
    std::fill(p.pixels.begin(), p.pixels.end(), std::uint8_t(12));
    return p;
}

Picture saturation_template()
{
    std::vector<PaletteColour> table(256);
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    Picture p = make_picture(picture_width, picture_height, 8, table);
    std::fill(p.pixels.begin(), p.pixels.end(), std::uint8_t(255));
    return p;
}

} // namespace

int make_templates(int argc, char** argv)
{
    if (argc > 2) {
        std::cerr << "Usage: make_templates [FOLDER]\n";
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : ".";
    try {
        for (const auto& [name, picture] :
             {std::pair{"RBW.bmp", hue_template()}, std::pair{"GRY.bmp", saturation_template()}}) {
            const std::string path = (folder / name).string();
            save_bmp_file(picture, path);
            std::cout << "wrote " << path << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "make_templates: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace tarsel::ip

int main(int argc, char** argv)
{
    return tarsel::ip::make_templates(argc, argv);
}
