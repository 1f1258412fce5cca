/*
 * Names the fields a datum's values were written in, and narrows the data read to the single
 * precision records the inversion takes, one for each datum and in the same order.
 */
#include "notations/datum.h"

namespace tarsel::notations {

std::vector<const char*> value_field_names(ValueFields fields)
{
    switch (fields) {
    case ValueFields::none:
        return {};
    case ValueFields::dipdir:
        return {"dip_direction", "dip", "slip_azimuth", "slip_plunge", "sense"};
    case ValueFields::rhr_rake:
        return {"strike", "dip", "rake"};
    case ValueFields::dipdir_rake:
        return {"dip_direction", "dip", "rake"};
    case ValueFields::strike_quadrant_pitch:
        return {"strike", "dip", "pitch", "sense"};
    case ValueFields::strike_lineation:
        return {"strike", "dip", "slip_azimuth", "slip_plunge", "sense"};
    }
    // Reached only by a value that is none of the enumerators; it gives no names, as none does.
    return {};
}

FaultSlipData fault_slip_data(const std::vector<Datum>& data)
{
    FaultSlipData stored;
    stored.reserve(data.size());
    for (const Datum& d : data) {
        FaultSlipDatum f;
        // The remark, the site and the values as written are not carried over; f.line leads back
        // to them.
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
