#include "stress_grid.h"

#include "common/error.h"
#include <cmath>

#include <new>
#include <ostream>

namespace tarsel {

// The stress ratios are written as constants, not computed as r / 10.
static constexpr float stress_ratios[stress_ratio_count] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                                            0.6f, 0.7f, 0.8f, 0.9f, 1.0f};

void adjust_first_GSS_point(std::vector<PolarAngles>& points)
{
    DirectionCosines s;
    // Compatibility: the first 198 grid points of every result file rest on this choice.
    // Point 3 is not among them: the five are 1, 2, 4, 5 and 6.
    for (int j : {1, 2, 4, 5, 6}) {
        const DirectionCosines v = polar_to_vector(points[j - 1]);
        s.x = float(double(s.x) + v.x);
        s.y = float(double(s.y) + v.y);
        s.z = float(double(s.z) + v.z);
    }
    points[0] = vector_to_polar(normalize_vector(s));
}

std::vector<PolarAngles> generate_GSS_points(int n)
{
    std::vector<PolarAngles> points(n < 1 ? 0 : n);
    const int m = 2 * n;
    points[0] = {pi_f, 0.0f};
    // The spiral's angular step shrinks toward the equator as 1 / sin(theta).
    const double spacing = double(3.6f) / std::sqrt(double(m));
    for (int i = 2; i <= n; ++i) {
        const float h = float(double(i - 1) * 2.0 / double(m - 1) - 1.0);
        const float theta = float(std::acos(double(h)));
        const float s = float(std::sqrt(1.0 - double(h) * h));
        const double step = spacing / s;
        const float turned = float(double(points[i - 2].phi) + step + four_pi_f);
        points[i - 1] = {theta, float(std::fmod(double(turned), double(two_pi_f)))};
    }
    adjust_first_GSS_point(points);
    return points;
}

void build_stress_grid(StressGrid& grid, std::ostream& out)
{
    std::vector<PolarAngles> points;
    try {
        points = generate_GSS_points(sigma3_direction_count);
    } catch (const std::bad_alloc&) {
        // The two lines come before the run's report, which names the
        // driver with an empty message.
        out << "   Memory allocation error in is_GSS_generation_successful\n";
        out << "   GSS generation error.\n";
        throw Error(ErrorKind::out_of_memory, "CDM_execute", "");
    }
    std::size_t k = 0;
    for (const PolarAngles& p : points) {
        for (int m = 0; m < sigma1_direction_count; ++m) {
            const float psi = float(double(m) * psi_step);
            for (float ratio : stress_ratios) {
                StressGridPoint& g = grid[k++];
                g.euler_theta = p.theta;
                g.euler_phi = p.phi;
                g.euler_psi = psi;
                g.stress_ratio = ratio;
            }
        }
    }
}

void fill_grid_tensors(StressGrid& grid)
{
    // The eleven stress ratios of one orientation follow each other and
    // share its rotation: six sines and cosines per orientation, not per
    // point.
    RotationMatrix r{};
    const StressGridPoint* rotated = nullptr;
    for (StressGridPoint& g : grid) {
        const double d[3] = {1.0, g.stress_ratio, 0.0};
        if (!rotated || rotated->euler_theta != g.euler_theta || rotated->euler_phi != g.euler_phi ||
            rotated->euler_psi != g.euler_psi) {
            r = euler_rotation_matrix(g.euler_theta, g.euler_phi, g.euler_psi);
            rotated = &g;
        }
        // P = R^T diag(d), each entry stored as a float.
        float p[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p[i][j] = float(double(r.m[j][i]) * d[j]);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                double t = 0.0;
                t = t + double(r.m[0][j]) * p[i][0];
                t = t + double(r.m[1][j]) * p[i][1];
                t = t + double(r.m[2][j]) * p[i][2];
                g.tensor[j * 3 + i] = float(t);
            }
    }
}

GridAxes grid_point_axes(const StressGridPoint& point)
{
    const RotationMatrix r = euler_rotation_matrix(point.euler_theta, point.euler_phi, point.euler_psi);
    return {vector_to_azimuth_plunge({r.m[0][0], r.m[0][1], r.m[0][2]}),
            vector_to_azimuth_plunge({r.m[2][0], r.m[2][1], r.m[2][2]})};
}

} // namespace tarsel
