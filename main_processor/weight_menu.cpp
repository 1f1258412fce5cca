#include "weight_menu.h"

#include "common/error.h"
#include "console.h"
#include "free_form.h"
#include "weight_functions.h"

#include <optional>
#include <ostream>

namespace tarsel {

int determine_weightfunc(LineInput& in, std::ostream& out)
{
    out << "\n"
        << "   Select a weight function\n"
        << "\n";
    for (int k = 1; k <= weight_function_count; ++k)
        out << " "
            << "      " << k << " : " << weight_function_name(k) << "\n";
    out << "\n"
        << "   ID number of the function = " << std::flush;

    FreeFormReader reader(in);
    std::optional<long long> reply = reader.read_integer();
    // Compatibility: the reply is held in a signed byte, so anything beyond it
    // is a failed read, as it always was.
    if (!reply || *reply < 1 || *reply > weight_function_count)
        throw Error(ErrorKind::bad_reply, "determine_weightfunc", "Invalid number of weight function specified");
    const int number = int(*reply);
    out << " "
        << "  Weight function = " << weight_function_name(number) << "\n";
    return number;
}

} // namespace tarsel
