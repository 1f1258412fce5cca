#include "directional_operations.h"

#include <algorithm>
#include <cmath>

namespace tarsel::ip {

namespace {
float f32(double x)
{
    return static_cast<float>(x);
}
} // namespace

AxisDegrees PolarToAxis(const PolarDegrees& p)
{
    return {f32(90.0 - p.Longitude), f32(double(p.Colatitude) - 90.0)};
}

PolarDegrees AxisToPolar(const AxisDegrees& a)
{
    return {f32(double(a.Plunge) + 90.0), f32(90.0 - a.Azimuth)};
}

PolarDegrees VectorToPolar(const Vector3& v, bool* zero_length)
{
    if (zero_length)
        *zero_length = false;
    const float r = f32(std::sqrt(double(DotProduct(v, v))));
    if (r == 0.0f) {
        if (zero_length)
            *zero_length = true;
        return {0.0f, 0.0f};
    }
    const double q = double(v.z) / r;
    // arccos through the two-argument arctangent, as the tangent form is exact
    // near the poles. r is rounded to float32, so |q| may exceed 1 by a rounding
    // step; 1 - q^2 is then held at 0 rather than giving a NaN.
    const double colatitude = std::atan2(std::sqrt(std::max(0.0, 1.0 - q * q)), q);
    double longitude = std::atan2(double(v.y), double(v.x)) * radians_to_degrees;
    // atan2 gives -180 for a y of -0; the range is above -180 and up to 180.
    if (longitude == -180.0)
        longitude = 180.0;
    return {f32(colatitude * radians_to_degrees), f32(longitude)};
}

Vector3 AxisToVector(const AxisDegrees& a)
{
    const PolarDegrees p = AxisToPolar(a);
    const float t = f32(p.Colatitude * degrees_to_radians);
    const float f = f32(p.Longitude * degrees_to_radians);
    return {f32(std::sin(double(t)) * std::cos(double(f))), f32(std::sin(double(t)) * std::sin(double(f))),
            f32(std::cos(double(t)))};
}

Vector3 NegateVector(const Vector3& v)
{
    return {-v.x, -v.y, -v.z};
}

Vector3 AddVectors(const Vector3& a, const Vector3& b)
{
    return {f32(double(a.x) + b.x), f32(double(a.y) + b.y), f32(double(a.z) + b.z)};
}

float DotProduct(const Vector3& a, const Vector3& b)
{
    const double sum = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    return f32(sum);
}

AxisDegrees OppositeAxis(const AxisDegrees& a)
{
    return {f32(double(a.Azimuth) + 180.0), -a.Plunge};
}

} // namespace tarsel::ip
