/*
 * Converts directions between unit vectors, polar angles and azimuth with plunge, and supplies the
 * rotation, projection and cross product that go with them. Azimuth and plunge are reached from a
 * vector, and turned back into one, by way of the polar angles. Sums and products run in double
 * but results are rounded to float between steps, so merging or reordering steps can change the
 * last bits.
 */
#include "orientation.h"

#include <cmath>

namespace tarsel {

DirectionCosines normalize_vector(DirectionCosines v)
{
    const double x = v.x, y = v.y, z = v.z;
    const double r = std::sqrt(0.0 + x * x + y * y + z * z);
    if (r < shortness)
        return {};
    // A NaN length fails the test above and is passed through here.
    return {float(x / r), float(y / r), float(z / r)};
}

PolarAngles vector_to_polar(DirectionCosines v)
{
    const DirectionCosines u = normalize_vector(v);
    const float phi = float(std::atan2(double(u.y), double(u.x)));
    double z = u.z;
    // Outside -1 to 1 acos would give a NaN.
    if (z > 1.0)
        z = 1.0;
    if (z < -1.0)
        z = -1.0;
    return {float(std::acos(z)), phi};
}

DirectionCosines polar_to_vector(PolarAngles p)
{
    const double st = std::sin(double(p.theta)), ct = std::cos(double(p.theta));
    const double sp = std::sin(double(p.phi)), cp = std::cos(double(p.phi));
    return {float(st * cp), float(st * sp), float(ct)};
}

// Theta is measured from the z axis, so a vector along +z gets plunge -pi/2 and one along +y gets
// azimuth 0 and plunge 0.
AzimuthPlunge polar_to_azimuth_plunge(PolarAngles p)
{
    return {float(double(half_pi_f) - p.phi), float(double(p.theta) - half_pi_f)};
}

// Brings a float angle into [0, 2 pi) after enough turns were added to make
// it positive.
static float wrap_turn(float a)
{
    return float(std::fmod(double(a), double(two_pi_f)));
}

AzimuthPlunge vector_to_azimuth_plunge(DirectionCosines v)
{
    const AzimuthPlunge a = polar_to_azimuth_plunge(vector_to_polar(v));
    // fmod keeps the sign of its argument, hence the two turns added first: phi = pi gives azimuth
    // -pi/2, then 3.5 pi, wrapped to 1.5 pi.
    return {wrap_turn(float(double(a.azimuth) + four_pi_f)), a.plunge};
}

DirectionCosines azimuth_plunge_to_vector(AzimuthPlunge a)
{
    const float theta = float(double(a.plunge) + half_pi_f);
    const float phi = float(double(half_pi_f) - a.azimuth);
    return polar_to_vector({theta, phi});
}

AzimuthPlunge reverse_axis(AzimuthPlunge a)
{
    const float turned = float((double(a.azimuth) + pi_f) + four_pi_f);
    return {wrap_turn(turned), -a.plunge};
}

// Turns by phi about z, by theta about the new x and by psi about the new z; each row is a turned
// axis in the old frame, and three zero angles give the identity.
RotationMatrix euler_rotation_matrix(float theta, float phi, float psi)
{
    // The sines and cosines are themselves stored as floats.
    const double ct = float(std::cos(double(theta))), st = float(std::sin(double(theta)));
    const double cp = float(std::cos(double(phi))), sp = float(std::sin(double(phi)));
    const double cs = float(std::cos(double(psi))), ss = float(std::sin(double(psi)));
    RotationMatrix r;
    r.m[0][0] = float(cs * cp - ss * ct * sp);
    r.m[0][1] = float(cs * sp + ss * ct * cp);
    r.m[0][2] = float(ss * st);
    r.m[1][0] = float(-(ss * cp + cs * ct * sp));
    r.m[1][1] = float(cs * ct * cp - ss * sp);
    r.m[1][2] = float(cs * st);
    r.m[2][0] = float(st * sp);
    r.m[2][1] = float(-st * cp);
    r.m[2][2] = float(ct);
    return r;
}

DirectionCosines project_onto_plane(DirectionCosines n, DirectionCosines v)
{
    const double nn[3] = {n.x, n.y, n.z};
    const double vv[3] = {v.x, v.y, v.z};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) {
            // An element of I - n n^T, which removes the part of v along n only if n has unit
            // length: n = (0, 0, 1) takes (1, 2, 3) to (1, 2, 0).
            const double c = (i == j ? 1.0 : 0.0) - nn[i] * nn[j];
            sum = sum + c * vv[j];
        }
        out[i] = float(sum);
    }
    return {out[0], out[1], out[2]};
}

DirectionCosines cross_product(DirectionCosines a, DirectionCosines b)
{
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    return {float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx)};
}

// The azimuth is not wrapped here: 1.5 pi comes back as 2.5 pi.
AzimuthPlunge plane_pole(AzimuthPlunge plane)
{
    return {float(double(plane.azimuth) + pi_f), float(double(half_pi_f) - plane.plunge)};
}

// The z component is sin(a2 - a1), so the result is signed and stays within a quarter turn: a
// difference of 2 pi/3 comes back as pi/3.
float horizontal_angle_difference(float a1, float a2)
{
    const DirectionCosines e1 = azimuth_plunge_to_vector({a1, 0.0f});
    const DirectionCosines e2 = azimuth_plunge_to_vector({a2, 0.0f});
    const DirectionCosines w = cross_product(e2, e1);
    return float(std::asin(double(w.z)));
}

AzimuthPlunge make_angle_pair(float p, float q)
{
    return {p, q};
}

} // namespace tarsel
