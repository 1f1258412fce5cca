// The four weight functions of the misfit angle (their console menu is the
// dialogue's: weight_menu.h).
//
// A weight function takes the misfit angle x in radians (0 to PI) and gives
// a weight from 0 (no fit) to 1 (perfect fit) in double, evaluated in double
// from x and float constants, in the order the formula is written. The
// fitness stage scores float angles: its functions are these at double(x),
// exact, so a float angle weighs the same in the inversion and the answer.
#pragma once

#include <string>

namespace tarsel {

// Compatibility: the weights, and so every result file, rest on these constants.
// The float constants, used as such rather than the exact numbers.
inline constexpr double wf_pi = 3.1415927410125732;
inline constexpr double wf_pi_4 = 0.7853981852531433;
inline constexpr double wf_pi_6 = 0.5235987901687622;
inline constexpr double wf_eps = 1.1920928955078125e-07;

// Of an angle held in double (the answer's refinement and fit).
using DoubleWeightFunction = double (*)(double x);

double weight_cosine(double x);
double weight_linear(double x);
double weight_tangent(double x);
double weight_hyperbolic_tangent(double x);

// Of a float angle (the fitness stage): the same at double(x).
using WeightFunction = double (*)(float x);

double weight_cosine(float x);
double weight_linear(float x);
double weight_tangent(float x);
double weight_hyperbolic_tangent(float x);

inline constexpr int weight_function_count = 4;

// Function number 1 to 4 (1 cosine, 2 linear, 3 tangent, 4 hyperbolic
// tangent); nullptr for any other number.
WeightFunction weight_function(int number);
DoubleWeightFunction weight_function_in_double(int number);
// The display name blank-padded to 40 characters.
std::string weight_function_name(int number);

} // namespace tarsel
