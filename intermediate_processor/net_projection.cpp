#include "net_projection.h"

#include <cmath>

#include "common/rounding.h"

namespace tarsel::ip {

PixelPoint ProjectSchmidt(const NetPair& nets, int i, const AxisDegrees& a)
{
    const NetFrame& n = nets[std::size_t(i)];
    if (a.Plunge == 90.0f)
        return {n.CenterX, n.CenterY};
    // Distance from the centre: sin of half the angle from the vertical, scaled
    // so that the horizontal lands at AreaRadius * sin 45 degrees.
    const float d = static_cast<float>(std::sin((90.0 - a.Plunge) * degrees_to_radians / 2.0) * n.AreaRadius);
    const double direction = (90.0 - a.Azimuth) * degrees_to_radians;
    return {n.CenterX + round_to_int32(std::cos(direction) * d), n.CenterY - round_to_int32(std::sin(direction) * d)};
}

PixelPoint ProjectWulff(const NetPair& nets, int i, const AxisDegrees& a)
{
    const NetFrame& n = nets[std::size_t(i)];
    const float az = static_cast<float>(a.Azimuth * degrees_to_radians);
    const float pl = static_cast<float>(a.Plunge * degrees_to_radians);
    // The quarter and half of pi as these constants, not as exact pi: the
    // pictures depend on them to the pixel.
    // Compatibility: these constants, not exact pi, place every pixel of the pictures.
    const float d = static_cast<float>(std::tan(0.7853981633974 - pl / 2.0) * n.Radius);
    const double direction = 1.570796326795 - az;
    return {n.CenterX + round_to_int32(std::cos(direction) * d), n.CenterY - round_to_int32(std::sin(direction) * d)};
}

PixelPoint AddPoint(const PixelPoint& u, const PixelPoint& w)
{
    return {u.x + w.x, u.y + w.y};
}

PixelPoint SubtractPoint(const PixelPoint& u, const PixelPoint& w)
{
    return {u.x - w.x, u.y - w.y};
}

} // namespace tarsel::ip
