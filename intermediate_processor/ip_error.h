// The one error type of TarselIP. Expected failures (a format error in a CDM
// file, a missing template) are told through the view and reported as false;
// everything else that ends the open command throws this, carrying a sentence
// that names the file at fault. The window shows it in an error box, the batch
// mode prints it on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace tarsel::ip {

class TarselIPError : public std::runtime_error {
public:
    explicit TarselIPError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace tarsel::ip
