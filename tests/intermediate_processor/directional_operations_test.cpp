/*
 * Checks the conversions between an axis (azimuth and plunge), polar angles (colatitude and
 * longitude) and vectors, all angles in degrees. In the vectors x points east, y north and z up,
 * so a positive plunge gives a negative z. VectorToPolar leads back from a vector to angles, and
 * PolarToAxis from those to an axis.
 */
#include "directional_operations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsel::ip {
namespace {

TEST(AxisAndPolarAngles, ConvertWithoutWrapping)
{
    // Colatitude is 90 + plunge and longitude 90 - azimuth: 90 + 2 = 92 and 90 - 300 = -210, which
    // is not brought up to 150.
    const PolarDegrees p = AxisToPolar({300.0f, 2.0f});
    EXPECT_EQ(p.Colatitude, 92.0f);
    EXPECT_EQ(p.Longitude, -210.0f);
    const AxisDegrees a = PolarToAxis(p);
    EXPECT_EQ(a.Azimuth, 300.0f);
    EXPECT_EQ(a.Plunge, 2.0f);
    const AxisDegrees o = OppositeAxis({300.0f, 2.0f});
    EXPECT_EQ(o.Azimuth, 480.0f);
    EXPECT_EQ(o.Plunge, -2.0f);
}

TEST(AxisToVector, DownwardAxisPointsBelowTheHorizontal)
{
    const Vector3 v = AxisToVector({90.0f, 30.0f});
    EXPECT_NEAR(v.x, 0.8660254f, 1e-6);
    EXPECT_NEAR(v.y, 0.0f, 1e-6);
    EXPECT_NEAR(v.z, -0.5f, 1e-6);
    const Vector3 north = AxisToVector({0.0f, 0.0f});
    EXPECT_NEAR(north.x, 0.0f, 1e-6);
    EXPECT_NEAR(north.y, 1.0f, 1e-6);
    EXPECT_NEAR(north.z, 0.0f, 1e-6);
}

TEST(VectorToPolar, KnownDirections)
{
    struct Case {
        Vector3 v;
        // Azimuth and plunge are what PolarToAxis makes of the two polar angles; for west 90 - 180
        // gives -90.
        float colatitude, longitude, azimuth, plunge;
    } cases[] = {
        {{0, 0, -1}, 180, 0, 90, 90},      // straight down
        {{0, 1, 0}, 90, 90, 0, 0},         // north, horizontal
        {{0, 0, 2}, 0, 0, 90, -90},        // straight up, not of unit length
        {{-1, -0.0f, 0}, 90, 180, -90, 0}, // west: longitude 180, never -180
    };
    for (const Case& c : cases) {
        // Starts as true so that VectorToPolar has to clear it.
        bool zero = true;
        const PolarDegrees p = VectorToPolar(c.v, &zero);
        EXPECT_FALSE(zero);
        EXPECT_NEAR(p.Colatitude, c.colatitude, 1e-5) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(p.Longitude, c.longitude, 1e-5) << c.v.x << " " << c.v.y << " " << c.v.z;
        const AxisDegrees a = PolarToAxis(p);
        EXPECT_NEAR(a.Azimuth, c.azimuth, 1e-5);
        EXPECT_NEAR(a.Plunge, c.plunge, 1e-5);
    }
}

TEST(VectorToPolar, ZeroVectorIsReportedAndGivesZeroAngles)
{
    bool zero = false;
    const PolarDegrees p = VectorToPolar({0, 0, 0}, &zero);
    EXPECT_TRUE(zero);
    EXPECT_EQ(p.Colatitude, 0.0f);
    EXPECT_EQ(p.Longitude, 0.0f);
    const AxisDegrees a = PolarToAxis(p);
    // Straight up gives the same angles, so only the flag tells a zero vector apart.
    EXPECT_EQ(a.Azimuth, 90.0f);
    EXPECT_EQ(a.Plunge, -90.0f);
}

TEST(VectorToPolar, NeverNaNWhenRoundingMakesTheCosineExceedOne)
{
    // Vectors close to vertical whose float32 length rounds below |z|.
    for (float z : {1.0f, 0.99999994f, 3.0000002f, -7.9999995f}) {
        // Even the largest e tilts the vector by only about 0.024 degrees, inside the tolerance of
        // 0.05.
        for (float e : {0.0f, 1e-7f, 3e-4f}) {
            const PolarDegrees p = VectorToPolar({e, -e, z});
            EXPECT_FALSE(std::isnan(p.Colatitude)) << z << " " << e;
            EXPECT_NEAR(p.Colatitude, z > 0 ? 0.0f : 180.0f, 0.05f);
        }
    }
}

TEST(VectorArithmetic, SumsAreCarriedInDoubleAndStoredAsFloat)
{
    // In float32 1e8 + 1 is 1e8 and the sum would be 0.
    EXPECT_EQ(DotProduct({1e8f, 1.0f, -1e8f}, {1.0f, 1.0f, 1.0f}), 1.0f);
    const Vector3 s = AddVectors({1.0f, -2.0f, 0.5f}, {1e-9f, 2.0f, 0.25f});
    EXPECT_EQ(s.x, 1.0f); // rounded to float32
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.z, 0.75f);
    const Vector3 n = NegateVector({1.0f, -2.0f, 0.0f});
    EXPECT_EQ(n.x, -1.0f);
    EXPECT_EQ(n.y, 2.0f);
    // -0 compares equal to 0, so the sign bit is tested to show that the zero was negated too.
    EXPECT_TRUE(std::signbit(n.z));
}

} // namespace
} // namespace tarsel::ip
