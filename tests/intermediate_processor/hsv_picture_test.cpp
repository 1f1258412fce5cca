// The colours of the combined picture: hue, saturation and value of a
// colour table's entries and back.
#include "hsv_picture.h"

#include <gtest/gtest.h>

#include <utility>

namespace tarsel::ip {
namespace {

TEST(HsvColours, RoundTripToTheNearestLevel)
{
    // The six primaries and secondaries, and greys.
    const std::pair<PaletteColour, double> hues[] = {{{255, 0, 0}, 0.0},   {{255, 255, 0}, 60.0},
                                                     {{0, 255, 0}, 120.0}, {{0, 255, 255}, 180.0},
                                                     {{0, 0, 255}, 240.0}, {{255, 0, 255}, 300.0}};
    for (const auto& [c, h] : hues) {
        EXPECT_EQ(hsv_of(c).hue, h);
        EXPECT_EQ(hsv_of(c).saturation, 1.0);
        EXPECT_EQ(colour_of({h, 1.0, 1.0}), c);
        // Half saturated: the other channels half way to white, rounded.
        const PaletteColour half = colour_of({h, 0.5, 1.0});
        for (std::uint8_t channel : {half.red, half.green, half.blue})
            EXPECT_TRUE(channel == 255 || channel == 128) << int(channel);
    }
    EXPECT_EQ(colour_of({123.0, 0.0, 1.0}), (PaletteColour{255, 255, 255}));
    EXPECT_EQ(hsv_of({90, 90, 90}).saturation, 0.0);
}

} // namespace
} // namespace tarsel::ip
