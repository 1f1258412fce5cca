/*
 * Checks when two plane-and-slip data count as the same datum, and how such data are gathered into
 * groups of indices. The helpers build a datum from angles and turn it by a chosen amount, so that
 * pairs can be set just inside or outside same_datum_angle. Small hand-made sets fix the chaining,
 * the order and the distinct count; a large random set is then grouped a second time by plain
 * pairwise comparison and the two results must be equal.
 */
#include "answer/duplicates.h"

#include "answer/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace tarsel::answer {
namespace {

using geometry::Vector;

// A plane of dip direction and dip with its slip at a rake (degrees) in it.
PlaneSlip plane_slip(double dip_direction, double dip, double rake)
{
    // The slip starts as the horizontal direction 90 degrees before the dip direction (30 for a
    // dip direction of 120), which lies in the plane; turning it about the normal keeps it there.
    const Vector n = geometry::downward_pole({dip_direction, dip});
    const Vector strike = geometry::unit_vector({dip_direction - 90.0, 0.0});
    return {n, geometry::rotation_about(n, rake) * strike};
}

PlaneSlip turned(const PlaneSlip& d, const Vector& axis, double degrees)
{
    const geometry::Matrix r = geometry::rotation_about(axis, degrees);
    return {r * d.normal, r * d.slip};
}

TEST(SameDatum, PlaneAndSlipWithinTheAngle)
{
    const PlaneSlip d = plane_slip(120.0, 60.0, 35.0);
    // Turning about the slip leaves the slip fixed and tilts only the plane; turning about the
    // normal moves only the slip, so the cases test one angle at a time.
    const Vector about_slip = d.slip, about_normal = d.normal;
    const double near = 0.9 * same_datum_angle, far = 1.1 * same_datum_angle;
    struct Case {
        const char* what;
        PlaneSlip other;
        bool same;
    };
    const Case cases[] = {
        {"itself", d, true},
        {"plane tilted within the angle", turned(d, about_slip, near), true},
        {"plane tilted beyond it", turned(d, about_slip, far), false},
        {"slip turned in the plane within the angle", turned(d, about_normal, near), true},
        {"slip turned beyond it", turned(d, about_normal, far), false},
        {"from the other side: normal and slip reversed", {-d.normal, -d.slip}, true},
        {"the slip reversed: the opposite sense", {d.normal, -d.slip}, false},
        {"the conjugate plane", plane_slip(300.0, 60.0, 35.0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_datum(d, c.other), c.same) << c.what;
}

// Groups by chains: a datum like a second that is like a third joins all
// three, though the first and the third lie beyond the angle.
TEST(DuplicateGroups, ChainsOrderAndCount)
{
    const PlaneSlip a = plane_slip(10.0, 50.0, 80.0);
    // Perpendicular to both vectors, so normal and slip each turn by the full angle: a to b and b
    // to c are 0.8 of the limit, a to c 1.6.
    const Vector axis = geometry::cross(a.normal, a.slip);
    const PlaneSlip b = turned(a, axis, 0.8 * same_datum_angle), c = turned(a, axis, 1.6 * same_datum_angle);
    const PlaneSlip other = plane_slip(200.0, 30.0, -20.0), lone = plane_slip(90.0, 89.0, 0.0);
    ASSERT_FALSE(same_datum(a, c));
    // The link b comes after both c and a, so their group can only close at index 5.
    const std::vector<PlaneSlip> data = {other, c, lone, a, other, b, {-lone.normal, -lone.slip}};
    const std::vector<std::vector<std::size_t>> groups = duplicate_groups(data);
    EXPECT_EQ(groups, (std::vector<std::vector<std::size_t>>{{0, 4}, {1, 3, 5}, {2, 6}}));
    // Seven data less one repeat in {0, 4}, two in {1, 3, 5} and one in {2, 6} leave 3.
    EXPECT_EQ(distinct_count(data.size(), groups), 3u);
    EXPECT_TRUE(duplicate_groups({a, other, lone}).empty());
    EXPECT_TRUE(duplicate_groups({}).empty());
}

// The cells of the search find what comparing every pair finds: random
// data with near copies scattered among them, steep planes written from
// either side among them.
TEST(DuplicateGroups, AsEveryPairCompared)
{
    Xoshiro256 random(7, 0);
    const auto uniform = [&random] { return random.unit(); };
    std::vector<PlaneSlip> data;
    for (int k = 0; k < 1500; ++k) {
        const PlaneSlip d = plane_slip(360.0 * uniform(), 75.0 + 15.0 * uniform(), 360.0 * uniform());
        data.push_back(d);
        if (k % 3 == 0) {
            const Vector axis = geometry::unit({uniform() - 0.5, uniform() - 0.5, uniform() - 0.5});
            // Turns run from 0 to 1.5 times the limit, so copies fall on both sides of it.
            const PlaneSlip copy = turned(d, axis, 1.5 * same_datum_angle * uniform());
            data.push_back(k % 2 ? copy : PlaneSlip{-copy.normal, -copy.slip});
        }
    }
    std::vector<std::size_t> parent(data.size());
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i];
        return i;
    };
    // Joining roots rather than the data themselves merges whole chains; a pair already joined
    // just sets a root to itself.
    for (std::size_t i = 0; i < data.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (same_datum(data[i], data[j]))
                parent[root(i)] = root(j);
    std::vector<std::vector<std::size_t>> expected(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        expected[root(i)].push_back(i);
    std::erase_if(expected, [](const auto& g) { return g.size() < 2; });
    // A root need not be its group's smallest index, so the groups are sorted by their first
    // member before comparing.
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 200u);
    EXPECT_EQ(duplicate_groups(data), expected);
}

} // namespace
} // namespace tarsel::answer
