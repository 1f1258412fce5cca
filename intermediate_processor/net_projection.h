// The two projections of the lower hemisphere onto a net circle, and pixel
// point arithmetic. Axes are in degrees (azimuth clockwise from north, plunge
// positive downwards); north is up on the picture and east to the right.
// A plunge of 90 lands at the centre, a plunge of 0 on the circle, and an
// upward axis (negative plunge) outside it. Azimuths need not be wrapped:
// 480 plots as 120.
#pragma once

#include <array>

#include "directional_operations.h"
#include "net_state.h"

namespace tarsel::ip {

using NetPair = std::array<NetFrame, 2>;

// The nets a picture is drawn on: equal-area or equal-angle.
enum class Projection { schmidt, wulff };

// Equal-area (Schmidt) projection of axis a on net i (0 left, 1 right).
PixelPoint ProjectSchmidt(const NetPair& nets, int i, const AxisDegrees& a);
// Equal-angle (Wulff) projection of axis a on net i.
PixelPoint ProjectWulff(const NetPair& nets, int i, const AxisDegrees& a);

// The projection a pass over the entries uses, chosen once for the pass.
using ProjectFunction = PixelPoint (*)(const NetPair& nets, int i, const AxisDegrees& a);

PixelPoint AddPoint(const PixelPoint& u, const PixelPoint& w);
PixelPoint SubtractPoint(const PixelPoint& u, const PixelPoint& w);

} // namespace tarsel::ip
