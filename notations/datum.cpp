#include "notations/datum.h"

namespace tarsel::notations {

FaultSlipData fault_slip_data(const std::vector<Datum>& data)
{
    FaultSlipData stored;
    stored.reserve(data.size());
    for (const Datum& d : data) {
        FaultSlipDatum f;
        f.dip_direction = float(d.dip_direction);
        f.dip = float(d.dip);
        f.slip_azimuth = float(d.slip_azimuth);
        f.slip_plunge = float(d.slip_plunge);
        f.sense = d.sense;
        f.line = d.line;
        f.exact_side = true; // a notation's datum: D and S by the exact angle
        stored.push_back(f);
    }
    return stored;
}

} // namespace tarsel::notations
