// Generated fault-slip data files for the benchmark: random planes, each
// with a slip lineation lying in it and a random sense of slip, the same
// for the same count on every machine.
#pragma once

#include <string>

namespace tarsel::bench {

// The text of a data file of count data, one per line: dip direction, dip,
// slip azimuth and slip plunge in degrees to one decimal, and the sense.
std::string generated_data_text(int count);

} // namespace tarsel::bench
