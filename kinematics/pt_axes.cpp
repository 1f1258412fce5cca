#include "kinematics/pt_axes.h"

#include "answer/misfit.h"

namespace tarsel::kinematics {

geometry::Vector lower_end(geometry::Vector v)
{
    return v.z > 0.0 ? -v : v;
}

HangingWallSlip hanging_wall_slip(const FaultSlipDatum& datum)
{
    // The prepared normal is the downward pole, which points into the
    // footwall; the prepared slip is already the hanging wall's.
    const answer::PlaneSlip p = answer::plane_slip_of(datum);
    return {-p.normal, p.slip};
}

std::vector<HangingWallSlip> hanging_wall_slips(const FaultSlipData& data)
{
    std::vector<HangingWallSlip> faults;
    faults.reserve(data.size());
    for (const FaultSlipDatum& datum : data)
        faults.push_back(hanging_wall_slip(datum));
    return faults;
}

PtAxes pt_axes(const HangingWallSlip& fault)
{
    const geometry::Vector n = fault.normal, u = fault.slip;
    return {lower_end(geometry::unit(n - u)), lower_end(geometry::unit(n + u)),
            lower_end(geometry::unit(geometry::cross(n, u)))};
}

} // namespace tarsel::kinematics
