// The fault-slip data file and its reader.
//
// Each datum is five free-form values: dip direction, dip, slip azimuth,
// slip plunge (degrees) and the sense letter N, R, D or S in either case.
// prepare_fault_slip_data turns them into the plane's downward unit normal
// and the unit slip vector of the hanging wall (frame x east, y north, z up).
#pragma once

#include "orientation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel {

struct FaultSlipDatum {
    float dip_direction = 0.0f;
    float dip = 0.0f;
    float slip_azimuth = 0.0f;
    float slip_plunge = 0.0f;
    char sense = 'N';
    DirectionCosines normal;
    DirectionCosines slip;
    std::int64_t line = 0; // where its first value stands in the data file, from 1; 0 when not read from one
    // D and S decided from the exact angle between the lineation and the
    // dip direction; off, the float rule of the data file's reader, which
    // keeps a lineation along the strike as written (along_strike_unsure).
    bool exact_side = false;
};

// Element i - 1 is datum i, in file order.
using FaultSlipData = std::vector<FaultSlipDatum>;

// Compatibility: the fitness field's width was sized for at most 32767 data.
// The count is a 16-bit signed number: no file may hold more data.
inline constexpr int max_data_count = 32767;

// Reads and checks every datum of the file, each with its first line;
// throws Error naming "read_data_file" and the ordinal of the datum at
// fault, or std::bad_alloc.
FaultSlipData read_data_file(const std::string& data_file_name);
// The same for a file's text already in memory.
FaultSlipData read_fault_slip_text(const std::string& text);
// Sets normal and slip of every datum.
void prepare_fault_slip_data(FaultSlipData& data);
// A dextral or sinistral datum whose lineation lies so near the strike that
// the float rule cannot tell its side and keeps it as written, which may be
// the wrong sense (the data file's reader; exact_side decides it).
bool along_strike_unsure(const FaultSlipDatum& f);

} // namespace tarsel
