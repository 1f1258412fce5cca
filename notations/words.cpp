/*
 * Turns the words of a notation into values: a sense word into its letter, compass letters and
 * quadrant bearings into azimuths in degrees. Text that matches nothing gives an empty optional,
 * so a caller can try another reading of it, but a quadrant bearing over 90 degrees fails
 * outright. The functions share no state and need no order of calls.
 */
#include "notations/words.h"

#include "common/decimal_number.h"
#include "common/geometry.h"
#include "notations/lexing.h"

#include <array>
#include <string>

namespace tarsel::notations {

std::optional<char> sense_letter(std::string_view word)
{
    const std::string w = lower_text(word);
    if (w == "n" || w == "normal")
        return 'N';
    if (w == "r" || w == "reverse" || w == "thrust" || w == "inverse")
        return 'R';
    if (w == "d" || w == "dextral")
        return 'D';
    if (w == "s" || w == "sinistral")
        return 'S';
    return std::nullopt;
}

std::optional<double> compass_azimuth(std::string_view letters)
{
    static const std::array<const char*, 8> names{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    std::string u(letters);
    for (char& c : u)
        c = upper(c);
    for (std::size_t k = 0; k < names.size(); ++k)
        if (u == names[k])
            return 45.0 * double(k);
    return std::nullopt;
}

std::optional<double> quadrant_bearing(std::string_view text)
{
    if (text.size() < 3)
        return std::nullopt;
    const char from = upper(text.front()), toward = upper(text.back());
    if ((from != 'N' && from != 'S') || (toward != 'E' && toward != 'W'))
        return std::nullopt;
    const std::string_view angle_text = text.substr(1, text.size() - 2);
    const std::optional<float> value = decimal_to_float(angle_text, ExponentLetters::e_only);
    // A sign or an exponent makes the text no bearing, even where it parses as a number: N+30E
    // gives nothing.
    if (!value || angle_text.find_first_of("+-eE") != std::string_view::npos)
        return std::nullopt;
    const double angle = double(*value);
    if (angle > 90.0)
        fail("the quadrant bearing " + std::string(text) + " turns more than 90 degrees from " + std::string(1, from));
    // S45W is first 180 - 45 = 135 from north, then west mirrors it to -135, which in one turn is
    // 225.
    const double from_north = from == 'N' ? angle : 180.0 - angle;
    return toward == 'E' ? from_north : geometry::azimuth_in_turn(-from_north);
}

} // namespace tarsel::notations
