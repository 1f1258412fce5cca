/*
 * Checks the four functions that turn a misfit angle in radians into a weight, and the console
 * menu that picks one by number. The values are tested twice: against round results at telling
 * angles, with tolerances, and against stored doubles that must match to the last bit. Each
 * function has a float and a double entry point, reached through the same numbers 1 to 4. The menu
 * tests feed typed replies through string streams and look at the number, the error and the text
 * that come back.
 */
#include "weight_functions.h"

#include "orientation.h"

#include "console.h"
#include "fatal_error.h"
#include "weight_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tarsel {
namespace {

// The constants are narrowed to float because the functions returned by weight_function are called
// with float angles, so the end points must be the floats nearest to them.
const float pi_32 = float(wf_pi);
const float quarter_pi_32 = float(wf_pi_4);

TEST(WeightFunctions, ValuesAtNamedAngles)
{
    struct Case {
        int number;
        float x;
        double expected;
        // A tolerance of 0.0 asks for the exact double.
        double tolerance;
    };
    // The linear weight is 1 - x / pi, so PI/4 gives 0.75. Its 1e-15 tolerance is far below the
    // 9e-8 by which pi moves when rounded to float, so the divisor has to agree with the float
    // angle. At pi the hyperbolic tangent rounds to -1, which leaves wf_eps alone.
    const Case cases[] = {
        {1, 0.0f, 1.0, 0.0},
        {1, half_pi_f, 0.5, 1e-7},
        {1, pi_32, 0.0, 1e-14},
        {2, 0.0f, 1.0, 0.0},
        {2, pi_32, 0.0, 0.0}, // exactly 0 at the largest misfit angle
        {2, quarter_pi_32, 0.75, 1e-15},
        {3, 0.0f, 1.0, 0.0},
        {3, quarter_pi_32, 0.0, 0.0}, // 0 from PI/4 on
        {3, 2.0f, 0.0, 0.0},
        {4, 0.0f, 0.999972, 5e-7},
        {4, float(wf_pi_6), 0.5 + wf_eps, 0.0},
        {4, pi_32, wf_eps, 1e-20},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(weight_function(c.number)(c.x), c.expected, c.tolerance)
            << "function " << c.number << " at " << c.x;
    // Just below PI/4 the tangent function is small and positive.
    const double below = weight_tangent(std::nextafter(quarter_pi_32, 0.0f));
    // One float step below PI/4 is about 6e-8 and the tangent's slope there is 2, so the weight is
    // near 1.2e-7.
    EXPECT_GT(below, 0.0);
    EXPECT_LT(below, 1e-6);
    // The added wf_eps keeps this weight above zero even at the largest angle.
    EXPECT_GT(weight_hyperbolic_tangent(pi_32), 0.0);
}

// Every result file rests on these doubles to the last bit: a formula
// written in another order (10 pi/6 - 10 x for 10 (pi/6 - x), x times 1/pi
// for x / pi) moves them. A float angle weighs as the double it widens to;
// angles that are not floats (the answer's) weigh apart.
TEST(WeightFunctions, ExactValues)
{
    struct Case {
        double x;
        // Indexed by function number minus 1.
        double weight[weight_function_count];
    };
    // Hexadecimal literals give the bits exactly. These angles are floats widened to double, the
    // first being 0.1f, so both entry points must return the same weight.
    const Case at_floats[] = {
        {0x1.99999ap-4, {0x1.feb897cc9d2cep-1, 0x1.efb3d9454dc82p-1, 0x1.cca0ef048c1f6p-1, 0x1.ffe4982b1ad31p-1}},
        {0x1p-1, {0x1.e0a94032dbea8p-1, 0x1.ae833e6ee4193p-1, 0x1.d09614819716cp-2, 0x1.3b50e06d6d67p-1}},
        {0x1.666666p-1, {0x1.c3ccb2b5f8d06p-1, 0x1.8deaf1223e0a4p-1, 0x1.42fe51fd129f4p-3, 0x1.d35c43589efep-6}},
        {0x1p+1, {0x1.2aeecd45646fep-2, 0x1.7419f37720c98p-2, 0.0, 0x1.0000151cp-23}},
    };
    for (const Case& c : at_floats)
        for (int number = 1; number <= weight_function_count; ++number) {
            const float x = float(c.x);
            // Makes sure the narrowing lost nothing; otherwise the two calls below would be given
            // different angles.
            ASSERT_EQ(double(x), c.x);
            EXPECT_EQ(weight_function(number)(x), c.weight[number - 1]) << "function " << number << " at " << x;
            EXPECT_EQ(weight_function_in_double(number)(c.x), c.weight[number - 1])
                << "function " << number << " at " << c.x;
        }
    // The double 0.1 is about 1.5e-9 smaller than 0.1f, enough to change the last digits of the
    // weights. These rows fail if the double entry point narrows its argument to float.
    const Case at_doubles[] = {
        {0.1, {0x1.feb897cd40bep-1, 0x1.efb3d94960d1dp-1, 0x1.cca0ef1179e9p-1, 0x1.ffe4982b28884p-1}},
        {0.7, {0x1.c3ccb294fcecap-1, 0x1.8deaf101a5bcep-1, 0x1.42fe4f40e1d48p-3, 0x1.d35c3c40837dp-6}},
    };
    for (const Case& c : at_doubles)
        for (int number = 1; number <= weight_function_count; ++number)
            EXPECT_EQ(weight_function_in_double(number)(c.x), c.weight[number - 1])
                << "function " << number << " at " << c.x;
}

TEST(WeightFunctions, NamesAndNumbers)
{
    // Names are padded with blanks to 40 characters: 7 for the word and 33 after it.
    EXPECT_EQ(weight_function_name(3), "tangent" + std::string(33, ' '));
    EXPECT_EQ(weight_function_name(4).size(), 40u);
    EXPECT_EQ(weight_function(0), nullptr);
    EXPECT_EQ(weight_function(5), nullptr);
    EXPECT_EQ(weight_function_in_double(0), nullptr);
    EXPECT_EQ(weight_function_in_double(5), nullptr);
}

// On a refused reply number keeps its 0, because the exception leaves determine_weightfunc before
// anything is assigned.
struct MenuRun {
    int number = 0;
    bool failed = false;
    std::string output;
};

MenuRun run_menu(const std::string& replies)
{
    std::istringstream in(replies);
    std::ostringstream out;
    StreamLineInput input(in, out, false);
    MenuRun run;
    try {
        run.number = determine_weightfunc(input, out);
    } catch (const Error& e) {
        EXPECT_EQ(e.kind, ErrorKind::bad_reply);
        EXPECT_EQ(e.stage, "determine_weightfunc");
        EXPECT_EQ(e.message, "Invalid number of weight function specified");
        run.failed = true;
    }
    // Taken after the try block, so the text printed before an error is kept too.
    run.output = out.str();
    return run;
}

TEST(DetermineWeightfunc, MenuAndConfirmation)
{
    const MenuRun run = run_menu("3\n");
    EXPECT_EQ(run.number, 3);
    // The reply itself does not appear: the confirmation follows the prompt directly on the same
    // line.
    const std::string expected = "\n   Select a weight function\n\n"
                                 "       1 : cosine                                  \n"
                                 "       2 : linear                                  \n"
                                 "       3 : tangent                                 \n"
                                 "       4 : hyperbolic tangent                      \n"
                                 "\n   ID number of the function = "
                                 "   Weight function = tangent                                 \n";
    EXPECT_EQ(run.output, expected);
}

TEST(DetermineWeightfunc, Replies)
{
    struct Case {
        const char* replies;
        int number; // 0: the run ends with the error report
    };
    // Empty lines are skipped until a reply or the end of input. The number ends at a blank or
    // comma, so "1 2" is 1, while ",2" has an empty first item and is refused, as is "2.0", which
    // is not an integer.
    const Case cases[] = {
        {"\n\n2\n", 2}, {"  4, rest\n", 4}, {"1 2\n", 1}, {"+2\n", 2}, {"0\n", 0},
        {"5\n", 0},     {"-1\n", 0},        {"x\n", 0},   {"", 0},     {"\n\n", 0},
        {"2.0\n", 0},   {"300\n", 0},       {",2\n", 0},
    };
    for (const Case& c : cases) {
        const MenuRun run = run_menu(c.replies);
        EXPECT_EQ(run.failed, c.number == 0) << '"' << c.replies << '"';
        EXPECT_EQ(run.number, c.number) << '"' << c.replies << '"';
    }
}

} // namespace
} // namespace tarsel
