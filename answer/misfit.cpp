#include "answer/misfit.h"

#include "common/error.h"
#include "orientation.h"
#include "weight_functions.h"

#include <cmath>
#include <numbers>

namespace tarsel::answer {

using geometry::Matrix;
using geometry::Vector;

namespace {

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

// The traction T n and its shear part.
struct Traction {
    Vector traction, shear;
    double normal = 0.0;
};

// Written out on plain numbers rather than through the geometry's vector
// functions, which the compiler cannot inline from their own unit: the
// refinement evaluates this millions of times.
inline Traction traction_on(const Matrix& t, const Vector& n)
{
    Traction r;
    r.traction = {t.m[0][0] * n.x + t.m[0][1] * n.y + t.m[0][2] * n.z,
                  t.m[1][0] * n.x + t.m[1][1] * n.y + t.m[1][2] * n.z,
                  t.m[2][0] * n.x + t.m[2][1] * n.y + t.m[2][2] * n.z};
    r.normal = n.x * r.traction.x + n.y * r.traction.y + n.z * r.traction.z;
    r.shear = {r.traction.x - r.normal * n.x, r.traction.y - r.normal * n.y, r.traction.z - r.normal * n.z};
    return r;
}

inline double squared_length(const Vector& s)
{
    return s.x * s.x + s.y * s.y + s.z * s.z;
}

inline double misfit_of_shear(const Vector& s, const Vector& u)
{
    // Below the fitness stage's shortest direction the plane has no shear
    // stress to predict a slip: neither fit nor misfit, 90 degrees.
    if (s.x * s.x + s.y * s.y + s.z * s.z < shortness * shortness)
        return std::numbers::pi / 2.0;
    // From the sine and the cosine, exact also near 0 and 180 degrees where
    // an arccosine loses half the digits.
    const double cx = s.y * u.z - s.z * u.y, cy = s.z * u.x - s.x * u.z, cz = s.x * u.y - s.y * u.x;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), s.x * u.x + s.y * u.y + s.z * u.z);
}

// The weight of the misfit of shear s and slip u, times its shear share.
inline double shared_weight(const Vector& s, const Vector& u, DoubleWeightFunction w)
{
    const double squared = squared_length(s);
    if (squared < no_shear_limit * no_shear_limit)
        return 0.0;
    const double x = w(misfit_of_shear(s, u));
    return squared >= full_shear * full_shear ? x : x * shear_share(std::sqrt(squared));
}

} // namespace

DoubleWeightFunction double_weight_function(int weight_number)
{
    if (const DoubleWeightFunction w = weight_function_in_double(weight_number))
        return w;
    throw Error("The weight function's number must be 1 to 4.");
}

PlaneSlip plane_slip_of(const FaultSlipDatum& datum)
{
    return {geometry::unit({datum.normal.x, datum.normal.y, datum.normal.z}),
            geometry::unit({datum.slip.x, datum.slip.y, datum.slip.z})};
}

std::vector<PlaneSlip> plane_slips_of(const FaultSlipData& data)
{
    std::vector<PlaneSlip> planes;
    planes.reserve(data.size());
    for (const FaultSlipDatum& datum : data)
        planes.push_back(plane_slip_of(datum));
    return planes;
}

double misfit_angle(const Matrix& tensor, const PlaneSlip& datum)
{
    return misfit_of_shear(traction_on(tensor, datum.normal).shear, datum.slip);
}

double shear_share(double tau)
{
    if (tau < no_shear_limit)
        return 0.0;
    if (tau >= full_shear)
        return 1.0;
    const double t = (tau - no_shear_limit) / (full_shear - no_shear_limit);
    return t * t * (3.0 - 2.0 * t);
}

DatumFit fit_of(const Matrix& tensor, const FaultSlipDatum& datum, int weight_number)
{
    const DoubleWeightFunction w = double_weight_function(weight_number);
    const PlaneSlip p = plane_slip_of(datum);
    const Traction t = traction_on(tensor, p.normal);
    const double shear = std::sqrt(squared_length(t.shear));
    if (squared_length(t.shear) < no_shear_limit * no_shear_limit)
        return {90.0, 0.0, t.normal, shear, true};
    const double x = misfit_of_shear(t.shear, p.slip);
    return {x * degrees_per_radian, shared_weight(t.shear, p.slip, w), t.normal, shear, false};
}

double total_weight(const Matrix& tensor, const std::vector<PlaneSlip>& data, DoubleWeightFunction w)
{
    // Weight 0 is the least any misfit can have: no state gains by taking
    // a plane's shear stress away.
    double sum = 0.0;
    for (const PlaneSlip& p : data)
        sum += shared_weight(traction_on(tensor, p.normal).shear, p.slip, w);
    return sum;
}

MisfitMean misfit_mean(const Matrix& tensor, const std::vector<PlaneSlip>& data)
{
    MisfitMean m;
    double sum = 0.0;
    for (const PlaneSlip& p : data) {
        const Vector s = traction_on(tensor, p.normal).shear;
        if (squared_length(s) < no_shear_limit * no_shear_limit)
            ++m.no_shear;
        else
            sum += misfit_of_shear(s, p.slip);
    }
    const std::size_t counted = data.size() - m.no_shear;
    m.mean = counted ? sum / double(counted) * degrees_per_radian : std::nan("");
    return m;
}

double mean_misfit(const Matrix& tensor, const std::vector<PlaneSlip>& data)
{
    return misfit_mean(tensor, data).mean;
}

} // namespace tarsel::answer
