/*
 * Checks the chain that scores a stress tensor against fault slip data: the slip direction
 * predicted on a plane, its angle to the observed slip, the weight of that angle and the integer
 * entry made from it. The first tests take single steps on vectors worked by hand. The fixture
 * tests run the chain over the whole grid, where fill_fitness_table must size the table before
 * estimate_fitness writes the entries and total_fitness adds them up into the grid points.
 */
#include "fitness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

namespace tarsel {
namespace {

const float pi_32 = float(wf_pi);

// Angles are given in degrees. The datum passes through prepare_fault_slip_data as a list of one,
// because that step derives the normal and slip vectors the tests read.
FaultSlipDatum make_datum(float dip_direction, float dip, float azimuth, float plunge, char sense)
{
    FaultSlipData data(1);
    data[0] = {dip_direction, dip, azimuth, plunge, sense, {}, {}};
    prepare_fault_slip_data(data);
    return data[0];
}

TEST(PredictedSlipDirection, WorkedExample)
{
    // sigma1 horizontal east-west, sigma3 vertical; a plane dipping 45 east.
    const float tensor[9] = {1, 0, 0, 0, 0.5f, 0, 0, 0, 0};
    const FaultSlipDatum reverse = make_datum(90, 45, 90, 45, 'R');
    EXPECT_NEAR(reverse.normal.x, -0.7071, 1e-4);
    EXPECT_NEAR(reverse.normal.y, 0.0, 1e-6);
    EXPECT_NEAR(reverse.normal.z, -0.7071, 1e-4);
    // The tensor times the normal gives (-0.7071, 0, 0). Its part along the normal is 0.5 times
    // the normal, and taking that away leaves (-0.3536, 0, 0.3536), which has the direction
    // (-0.7071, 0, 0.7071).
    const DirectionCosines d = predicted_slip_direction(tensor, reverse.normal);
    EXPECT_NEAR(d.x, -0.7071, 1e-4); // up the dip, toward the west
    EXPECT_NEAR(d.y, 0.0, 1e-6);
    EXPECT_NEAR(d.z, 0.7071, 1e-4);
    EXPECT_NEAR(reverse.slip.x, -0.7071, 1e-4);
    EXPECT_NEAR(reverse.slip.z, 0.7071, 1e-4);

    // Same plane and same line, but the sense N turns the slip vector round. The misfit is then pi
    // instead of 0, so each of the four weight functions must go from one end of its range to the
    // other.
    const FaultSlipDatum normal = make_datum(90, 45, 90, 45, 'N');
    for (int number = 1; number <= 4; ++number) {
        const WeightFunction w = weight_function(number);
        EXPECT_EQ(fitness_entry(w(angle_between_vectors(d, reverse.slip))), 100) << number;
        EXPECT_EQ(fitness_entry(w(angle_between_vectors(d, normal.slip))), -100) << number;
    }
}

TEST(AngleBetweenVectors, NoDirectionGivesRightAngle)
{
    // A zero vector has no direction to compare, so the angle is defined as the float nearest
    // pi/2. The comparison is exact because later steps round at this very value.
    EXPECT_EQ(angle_between_vectors({0, 0, 0}, {1, 0, 0}), 1.5707963705062866f);
    EXPECT_EQ(angle_between_vectors({0, 1, 0}, {0, 0, 0}), 1.5707963705062866f);
    // Length must not matter: a vector twice as long in the same direction still gives exactly 0.
    EXPECT_EQ(angle_between_vectors({0, 1, 0}, {0, 2, 0}), 0.0f);
}

TEST(FitnessEntry, RoundingAtTheNamedAngles)
{
    // A plane without shear stress: misfit pi/2.
    const float right = angle_between_vectors({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(fitness_entry(weight_cosine(right)), 0); // tiny negative remainder rounds to 0
    EXPECT_EQ(fitness_entry(weight_linear(right)), 0);
    // These two functions have already reached their floor at a right angle, so a plane without
    // shear stress counts as a full misfit, while the cosine and linear weights count it as
    // neutral.
    EXPECT_EQ(fitness_entry(weight_tangent(right)), -100);
    EXPECT_EQ(fitness_entry(weight_hyperbolic_tangent(right)), -100);
    // The linear weight falls evenly from 1 at angle 0 to 0 at pi/2, so pi/4 gives 0.5 and the
    // entry 50.
    EXPECT_EQ(fitness_entry(weight_linear(float(wf_pi_4))), 50);
    // Every entry stays in -100..100 for every function over [0, PI].
    for (int number = 1; number <= 4; ++number)
        for (float x = 0.0f; x <= pi_32; x += 0.001f) {
            const int e = fitness_entry(weight_function(number)(x));
            ASSERT_GE(e, -100);
            ASSERT_LE(e, 100);
        }
}

class FitnessTableTest : public ::testing::Test {
protected:
    // Runs before each test, so fitness values written by one test never reach the next. The grid
    // points must exist before their tensors can be filled.
    void SetUp() override
    {
        grid = std::make_unique<StressGrid>();
        build_stress_grid(*grid, std::cout);
        fill_grid_tensors(*grid);
    }
    std::unique_ptr<StressGrid> grid;
};

TEST_F(FitnessTableTest, FitnessIsThePlainSumOfTheRow)
{
    FaultSlipData data = {make_datum(137, 61, 117, 59.5f, 'N'), make_datum(2, 80, 287.5f, 56.6f, 'N'),
                          make_datum(90, 45, 0, 0, 'D')};
    FitnessTable table;
    fill_fitness_table(table, 3);
    ASSERT_EQ(table.size(), 3u * 59400u);
    estimate_fitness(*grid, data, weight_linear, table);
    total_fitness(*grid, table, 3);
    // A step of 997 samples 60 of the 59400 points, enough to compare the table with the chain
    // computed entry by entry.
    for (std::size_t k = 0; k < 59400; k += 997) {
        int sum = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            const FaultSlipDatum& f = data[j];
            const DirectionCosines d = predicted_slip_direction((*grid)[k].tensor, f.normal);
            const int e = fitness_entry(weight_linear(angle_between_vectors(d, f.slip)));
            // The table holds one block of 59400 entries per datum, with the grid point as the
            // offset inside it: point 997 of the third datum (j = 2) is at 997 + 118800 = 119797.
            ASSERT_EQ(table[k + j * 59400], e);
            sum += e;
        }
        ASSERT_EQ((*grid)[k].fitness, sum);
    }
    // One datum: fitness equals that datum's entry.
    FitnessTable one;
    fill_fitness_table(one, 1);
    estimate_fitness(*grid, FaultSlipData(data.begin(), data.begin() + 1), weight_linear, one);
    total_fitness(*grid, one, 1);
    for (std::size_t k = 0; k < 59400; ++k)
        ASSERT_EQ((*grid)[k].fitness, one[k]);
}

TEST_F(FitnessTableTest, NoDataGivesZeroFitness)
{
    FitnessTable table;
    fill_fitness_table(table, 0);
    EXPECT_TRUE(table.empty());
    (*grid)[5].fitness = 7;
    estimate_fitness(*grid, {}, weight_cosine, table);
    // With no data the totals must still be written: the 7 put into point 5 beforehand would
    // survive if an empty table were simply skipped.
    total_fitness(*grid, table, 0);
    for (const StressGridPoint& g : *grid)
        ASSERT_EQ(g.fitness, 0);
}

} // namespace
} // namespace tarsel
