// Direction routines of the intermediate processor.
//
// Frame: x east, y north, z up. All angles are degrees and every record field
// is float32; arithmetic inside a routine runs in double and is rounded to
// float32 where a field is stored. No routine wraps angles into a range: an
// azimuth may come out below 0 or at 360 and above, and callers accept that.
//   PolarDegrees: Colatitude from +z, Longitude from +x towards +y.
//   AxisDegrees:  Azimuth clockwise from north, Plunge below the horizontal
//                 (positive downwards).
#pragma once

namespace tarsel::ip {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct PolarDegrees {
    float Colatitude = 0, Longitude = 0;
};

struct AxisDegrees {
    float Azimuth = 0, Plunge = 0;
};

constexpr double degrees_to_radians = 3.14159265358979323846 / 180.0;
constexpr double radians_to_degrees = 180.0 / 3.14159265358979323846;

// Azimuth = 90 - Longitude, Plunge = Colatitude - 90.
AxisDegrees PolarToAxis(const PolarDegrees& p);
// Colatitude = Plunge + 90, Longitude = 90 - Azimuth.
PolarDegrees AxisToPolar(const AxisDegrees& a);
// The direction of v. Colatitude in [0, 180], Longitude in (-180, 180].
// A vector of length 0 has no direction: the result is (0, 0) and, when
// zero_length is given, *zero_length is set (the caller tells the user
// "Zero divide"); otherwise *zero_length is cleared.
PolarDegrees VectorToPolar(const Vector3& v, bool* zero_length = nullptr);
// Unit vector of an axis: (cos P sin A, cos P cos A, -sin P); a downward axis
// has z below 0.
Vector3 AxisToVector(const AxisDegrees& a);
Vector3 NegateVector(const Vector3& v);
// Componentwise sum, each sum rounded to float32.
Vector3 AddVectors(const Vector3& a, const Vector3& b);
// a.x b.x + a.y b.y + a.z b.z, added in that order, rounded to float32.
float DotProduct(const Vector3& a, const Vector3& b);
// The same line pointing the other way: (Azimuth + 180, -Plunge), not wrapped.
AxisDegrees OppositeAxis(const AxisDegrees& a);

} // namespace tarsel::ip
