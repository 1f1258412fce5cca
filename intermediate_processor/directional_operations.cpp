#include "directional_operations.h"

#include <algorithm>
#include <cmath>

namespace {
float F(double x)
{
    return static_cast<float>(x);
}
} // namespace

AxisDegrees PolarToAxis(const PolarDegrees& p)
{
    return {F(90.0 - p.Longitude), F(double(p.Colatitude) - 90.0)};
}

PolarDegrees AxisToPolar(const AxisDegrees& a)
{
    return {F(double(a.Plunge) + 90.0), F(90.0 - a.Azimuth)};
}

PolarDegrees VectorToPolar(const Vector3& v, bool* zeroLength)
{
    if (zeroLength)
        *zeroLength = false;
    const float r = F(std::sqrt(double(DotProduct(v, v))));
    if (r == 0.0f) {
        if (zeroLength)
            *zeroLength = true;
        return {0.0f, 0.0f};
    }
    const double q = double(v.z) / r;
    // arccos through the two-argument arctangent, as the tangent form is exact
    // near the poles. r is rounded to float32, so |q| may exceed 1 by a rounding
    // step; 1 - q^2 is then held at 0 rather than giving a NaN.
    const double colatitude = std::atan2(std::sqrt(std::max(0.0, 1.0 - q * q)), q);
    double longitude = std::atan2(double(v.y), double(v.x)) * kRadiansToDegrees;
    // atan2 gives -180 for a y of -0; the range is above -180 and up to 180.
    if (longitude == -180.0)
        longitude = 180.0;
    return {F(colatitude * kRadiansToDegrees), F(longitude)};
}

Vector3 AxisToVector(const AxisDegrees& a)
{
    const PolarDegrees p = AxisToPolar(a);
    const float t = F(p.Colatitude * kDegreesToRadians);
    const float f = F(p.Longitude * kDegreesToRadians);
    return {F(std::sin(double(t)) * std::cos(double(f))), F(std::sin(double(t)) * std::sin(double(f))),
            F(std::cos(double(t)))};
}

Vector3 NegateVector(const Vector3& v)
{
    return {-v.x, -v.y, -v.z};
}

Vector3 AddVectors(const Vector3& a, const Vector3& b)
{
    return {F(double(a.x) + b.x), F(double(a.y) + b.y), F(double(a.z) + b.z)};
}

float DotProduct(const Vector3& a, const Vector3& b)
{
    const double sum = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    return F(sum);
}

AxisDegrees OppositeAxis(const AxisDegrees& a)
{
    return {F(double(a.Azimuth) + 180.0), -a.Plunge};
}
