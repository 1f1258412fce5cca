#include "error.h"

namespace tarsel {

Error::Error(std::string routine_, std::string message_, std::optional<std::int32_t> number_)
    : std::runtime_error(routine_ + ": " + message_), routine(std::move(routine_)), message(std::move(message_)),
      number(number_)
{}

Error::Error(std::string message_, Shown shown_)
    : std::runtime_error(message_), message(std::move(message_)), shown(shown_)
{}

Error memory_error(std::string routine)
{
    return Error(std::move(routine), "Memory allocation error");
}

} // namespace tarsel
