// The dialogue's menu of the weight functions.
#pragma once

#include <iosfwd>

namespace tarsel {

class LineInput;

// The console menu: writes the choices, reads the ID number and confirms it.
// Returns 1 to 4; throws Error on any other reply or the end of input.
int determine_weightfunc(LineInput& in, std::ostream& out);

} // namespace tarsel
