// The records every notation's reader, the checks and the writer share:
// the data file's datum and a warning about one.
//
// Notation: degrees throughout; azimuths and strikes clockwise from north;
// dips and plunges below the horizontal, downward positive; frame x east,
// y north, z up (common/geometry.h). The datum is the data file's own:
// dip direction, dip, the lineation's azimuth and plunge, and a sense
// letter N, R, D or S which, with the lineation, gives the hanging wall's
// slip (N: down the lineation; R: up it; D and S: the end that keeps the
// hanging wall's movement clockwise, resp. anticlockwise, of the dip
// direction).
#pragma once

#include "fault_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel::notations {

// The fields a datum's values were written in, in their order:
// value_field_names names them (a CSV file's by the columns its header names).
enum class ValueFields : unsigned char {
    none,                  // not kept
    dipdir,                // dip_direction, dip, slip_azimuth, slip_plunge, sense
    rhr_rake,              // strike, dip, rake
    dipdir_rake,           // dip_direction, dip, rake
    strike_quadrant_pitch, // strike, dip (with its side), pitch (with its end, or a lineation azimuth), sense
    strike_lineation,      // strike, dip, slip_azimuth, slip_plunge, sense (a CSV file's)
};
std::vector<const char*> value_field_names(ValueFields fields);

struct Datum {
    double dip_direction = 0.0, dip = 0.0;
    double slip_azimuth = 0.0, slip_plunge = 0.0;
    char sense = 'N';          // N, R, D or S
    std::int64_t line = 0;     // in the file, from 1
    std::string remark;        // what followed the datum's values on its line
    std::string site;          // a table's site column, where it has one
    bool sense_signed = false; // N or R written as +1 or -1: down or up the lineation, whatever its pitch
    // The values as the line wrote them, in the order of fields, so that a
    // report joins back to the field notes: each value's text, a separate
    // side or end letter joined to its number (61 S: 61S), a decimal comma
    // of a semicolon table made a point.
    ValueFields fields = ValueFields::none;
    std::vector<std::string> values_read;
};

struct Warning {
    std::int64_t line = 0;
    std::string text; // without the file and line
};

// A data file's data, read and checked: each datum with its line and
// remark, in file order, and the checks' warnings about them.
struct DataSet {
    std::vector<Datum> data;
    std::vector<Warning> warnings;
};

// The data as the inversion takes them: each datum's values rounded once
// to single precision, the store the fitness is scored from, with its sense
// and line. Values the data file's own reader read in single precision come
// back unchanged.
FaultSlipData fault_slip_data(const std::vector<Datum>& data);

} // namespace tarsel::notations
