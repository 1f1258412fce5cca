/*
 * Turns grid points into three orthogonal unit axes with a ratio Phi, and builds, turns and
 * compares such states. A small parameter step goes through rotation_of_vector, whose matrix
 * rotated then applies to the axes.
 */
#include "answer/stress_state.h"

#include <cmath>

namespace tarsel::answer {

using geometry::Matrix;
using geometry::Vector;

StressState state_of(const StressGridPoint& point)
{
    // The z-x-z rotation of euler_rotation_matrix (main_processor/
    // orientation.h), whose rows are sigma1, sigma2 and sigma3.
    const double theta = point.euler_theta, phi = point.euler_phi, psi = point.euler_psi;
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double cs = std::cos(psi), ss = std::sin(psi);
    StressState s;
    // With all three angles zero the axes are x, y and z; at theta zero only the sum phi + psi
    // counts.
    s.sigma1 = {cs * cp - ss * ct * sp, cs * sp + ss * ct * cp, ss * st};
    s.sigma2 = {-(ss * cp + cs * ct * sp), cs * ct * cp - ss * sp, cs * st};
    s.sigma3 = {st * sp, -st * cp, ct};
    s.phi = point.stress_ratio;
    return s;
}

// Eigenvalues are 1 along sigma1, Phi along sigma2 and 0 along sigma3, which therefore adds no
// term.
Matrix reduced_tensor(const StressState& state)
{
    const double a[3] = {state.sigma1.x, state.sigma1.y, state.sigma1.z};
    const double b[3] = {state.sigma2.x, state.sigma2.y, state.sigma2.z};
    Matrix t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = a[r] * a[c] + state.phi * (b[r] * b[c]);
    return t;
}

StressState rotated(const StressState& state, const Matrix& rotation)
{
    return {rotation * state.sigma1, rotation * state.sigma2, rotation * state.sigma3, state.phi};
}

Matrix rotation_of_vector(Vector v)
{
    // The length is the angle in radians, passed on in degrees: pi/2 gives 90. A zero vector has
    // no axis, hence the identity.
    const double angle = std::sqrt(geometry::dot(v, v));
    if (angle == 0.0)
        return geometry::identity();
    return geometry::rotation_about(v, angle * (180.0 / 3.14159265358979323846));
}

// Sigma2 needs no test, being perpendicular to both others; a difference exactly at a limit is not
// distinct.
bool distinct(const StressState& a, const StressState& b)
{
    return geometry::angle_between_lines(a.sigma1, b.sigma1) > distinct_axis_angle ||
           geometry::angle_between_lines(a.sigma3, b.sigma3) > distinct_axis_angle ||
           std::fabs(a.phi - b.phi) > distinct_phi;
}

} // namespace tarsel::answer
