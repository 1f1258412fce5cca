/*
 * Turns a misfit angle in radians into a weight by one of four formulas and lets the user pick the
 * formula by number. The double forms hold the arithmetic and the float forms forward to them. One
 * table ties each number to a name and to both forms, so its order is also the menu's numbering.
 */
#include "weight_functions.h"

#include "common/error.h"
#include "console.h"
#include "free_form.h"

#include <cmath>
#include <ostream>

namespace tarsel {

double weight_cosine(double x)
{
    return std::cos(x) * 0.5 + 0.5;
}

double weight_linear(double x)
{
    return 1.0 - x / wf_pi;
}

double weight_tangent(double x)
{
    // Beyond pi/4 the formula would fall below 0, and past pi/2, where the tangent is negative,
    // rise above 1.
    if (x < wf_pi_4)
        return 1.0 - std::tan(x);
    return 0.0;
}

double weight_hyperbolic_tangent(double x)
{
    // The weight drops steeply around pi/6, where it is 0.5 + wf_eps. Near pi the tanh is -1 in
    // double, so wf_eps alone remains and keeps the weight above 0.
    return std::tanh((wf_pi_6 - x) * 10.0) * 0.5 + 0.5 + wf_eps;
}

// The float forms widen x, which is exact, and go through the same code:
// one formula, one rounding, whichever angle the caller holds.
double weight_cosine(float x)
{
    return weight_cosine(double(x));
}

double weight_linear(float x)
{
    return weight_linear(double(x));
}

double weight_tangent(float x)
{
    return weight_tangent(double(x));
}

double weight_hyperbolic_tangent(float x)
{
    return weight_hyperbolic_tangent(double(x));
}

namespace {
struct WeightFunctionEntry {
    const char* name;
    WeightFunction function;
    DoubleWeightFunction in_double;
};
// Each function name stands for two overloads; the member's pointer type selects the float or the
// double one.
constexpr WeightFunctionEntry weight_function_table[weight_function_count] = {
    {"cosine", weight_cosine, weight_cosine},
    {"linear", weight_linear, weight_linear},
    {"tangent", weight_tangent, weight_tangent},
    {"hyperbolic tangent", weight_hyperbolic_tangent, weight_hyperbolic_tangent},
};
} // namespace

WeightFunction weight_function(int number)
{
    if (number < 1 || number > weight_function_count)
        return nullptr;
    return weight_function_table[number - 1].function;
}

DoubleWeightFunction weight_function_in_double(int number)
{
    if (number < 1 || number > weight_function_count)
        return nullptr;
    return weight_function_table[number - 1].in_double;
}

std::string weight_function_name(int number)
{
    std::string name;
    if (number >= 1 && number <= weight_function_count)
        name = weight_function_table[number - 1].name;
    // A number outside 1 to 4 leaves the name empty and so gives 40 blanks.
    name.resize(40, ' ');
    return name;
}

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
    // Narrowed only after the range test, so a huge reply cannot wrap into 1 to 4.
    const int number = int(*reply);
    out << " "
        << "  Weight function = " << weight_function_name(number) << "\n";
    return number;
}

} // namespace tarsel
