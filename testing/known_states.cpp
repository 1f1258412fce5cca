/*
 * Makes stress states at random or by hand, turns them into data sets, and tallies the quality
 * letters the answer gives them. The random makers share one scheme: a height and an angle place
 * sigma1 on the sphere, a further angle turns the other axes about it, and a last number sets Phi.
 * The order of the draws is part of the result, since changing it gives other states for the same
 * seed.
 */
#include "testing/known_states.h"

#include "answer/random.h"
#include "testing/answer_testing.h"
#include "testing/synthetic_data.h"

#include <cmath>
#include <numbers>

namespace tarsel::answer::testing {

StressState random_state(std::uint64_t seed, double phi_low, double phi_high)
{
    Xoshiro256 random(seed, 0x57A7E);
    const double z = 2.0 * random.unit() - 1.0, a = 2.0 * std::numbers::pi * random.unit();
    // A height uniform in [-1, 1) with a uniform angle covers the sphere evenly. fmax keeps
    // rounding from passing a negative number to the root.
    const double r = std::sqrt(std::fmax(0.0, 1.0 - z * z));
    const geometry::Vector s1{r * std::cos(a), r * std::sin(a), z};
    // Any direction perpendicular to sigma1, turned about it at random.
    const geometry::Vector other =
        std::fabs(s1.z) < 0.9 ? geometry::Vector{0.0, 0.0, 1.0} : geometry::Vector{1.0, 0.0, 0.0};
    // The helper axis is the vertical unless sigma1 is close to it, where the cross product would
    // shrink towards zero and its direction be lost.
    const geometry::Vector p = geometry::unit(geometry::cross(s1, other));
    const geometry::Vector s3 = geometry::rotation_about(s1, 360.0 * random.unit()) * p;
    const double phi = phi_low + (phi_high - phi_low) * random.unit();
    return {s1, geometry::cross(s3, s1), s3, phi};
}

StressState state_of_uniforms(const std::function<double()>& uniform, double phi_low, double phi_high)
{
    const double z = 2.0 * uniform() - 1.0, a = 2.0 * std::numbers::pi * uniform();
    const double r = std::sqrt(std::fmax(0.0, 1.0 - z * z));
    const geometry::Vector s1{r * std::cos(a), r * std::sin(a), z};
    const geometry::Vector helper = std::fabs(z) < 0.9 ? geometry::Vector{0, 0, 1} : geometry::Vector{1, 0, 0};
    const geometry::Vector u = geometry::unit(geometry::cross(s1, helper)), v = geometry::cross(s1, u);
    const double b = 2.0 * std::numbers::pi * uniform();
    // u and v are perpendicular unit vectors across sigma1, so each angle b gives a unit sigma2
    // perpendicular to it.
    const geometry::Vector s2 = std::cos(b) * u + std::sin(b) * v;
    return {s1, s2, geometry::cross(s1, s2), phi_low + (phi_high - phi_low) * uniform()};
}

StressState random_state_in_sequence(std::uint64_t& x)
{
    return state_of_uniforms(
        [&x] {
            // The product wraps at 64 bits. The top 53 bits, scaled by 2 to the power -53, give a
            // double in [0, 1). A state takes four draws, so x moves on four steps.
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            return double(x >> 11) * 0x1.0p-53;
        },
        0.05, 0.95);
}

std::vector<Mixture> two_state_mixtures()
{
    const StressState normal = state_from(0, 90, 90, 0, 0.5);
    return {
        {"strike-slip sharing sigma3", normal, state_from(0, 0, 90, 0, 0.5)},
        {"strike-slip with sigma1 east-west", normal, state_from(90, 0, 0, 0, 0.5)},
        {"normal turned 45 degrees", normal, state_from(0, 90, 135, 0, 0.5)},
    };
}

std::string mixed_data_text(const Mixture& mixture, int count, double first_share, double noise, std::uint64_t seed)
{
    SyntheticData a, b;
    // With count 41 and share 0.6, 24.6 rounds to 25 and the second state gets 16; taking the rest
    // by subtraction keeps the total exact.
    a.count = int(std::lround(first_share * count));
    b.count = count - a.count;
    a.noise = b.noise = noise;
    a.seed = seed;
    b.seed = seed ^ 0x9E3779B97F4A7C15ull; // another stream: the two phases' planes unrelated
    return synthetic_data_text(mixture.first, a) + synthetic_data_text(mixture.second, b);
}

namespace {

void count_letter(const std::string& text, LetterCounts& counts)
{
    const auto inverted = invert(text, 2);
    const Answer a = answer_question(inverted->inversion(), Options{});
    ++counts.sets;
    // An answer without a quality letter is tallied as E. The letter is the array index, so it
    // must lie between A and E.
    ++counts.letters[a.quality.value_or('E') - 'A'];
}

} // namespace

LetterCounts letters_of_one_state(int count, double noise, int sets, std::uint64_t first_seed)
{
    LetterCounts counts;
    // One seed serves both the state and its data; the two generators are given different second
    // arguments, which sets their draws apart.
    for (std::uint64_t seed = first_seed; seed < first_seed + std::uint64_t(sets); ++seed)
        count_letter(synthetic_data_text(random_state(seed), {count, seed, noise}), counts);
    return counts;
}

LetterCounts letters_of_mixture(const Mixture& mixture, int count, int sets, std::uint64_t first_seed)
{
    LetterCounts counts;
    for (std::uint64_t seed = first_seed; seed < first_seed + std::uint64_t(sets); ++seed)
        count_letter(mixed_data_text(mixture, count, 0.6, 5.0, seed), counts);
    return counts;
}

} // namespace tarsel::answer::testing
