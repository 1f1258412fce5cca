// The toolkit's version, which both programs report (--version, the JSON's
// program).
#pragma once

namespace tarsel {

inline constexpr const char* tarsel_version = "1.0";

} // namespace tarsel
