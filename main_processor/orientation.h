// Orientation arithmetic of the main processor.
//
// Notation: frame x east, y north, z up. Angles are radians. Every stored
// value is a float; arithmetic inside one routine is carried in double and
// rounded to float where a value is stored or returned. "rounded" in the
// comments below means that an intermediate value is rounded to float before
// it is used further.
#pragma once

namespace tarsel {

// Compatibility: the result files are reproduced with these float constants and roundings.
// The float values nearest to pi, pi/2, 2 pi and 4 pi, used as such.
inline constexpr float pi_f = 3.14159274f;
inline constexpr float half_pi_f = 1.57079637f;
inline constexpr float two_pi_f = 6.28318548f;
inline constexpr float four_pi_f = 12.5663710f;
// Vectors shorter than 2^-22 stand for "no direction".
inline constexpr double shortness = 2.384185791015625e-07;
// Degrees to radians, the float value of pi/180 (bit pattern 0x3C8EFA35).
inline constexpr float DEG = 0.017453292f;

struct DirectionCosines {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// theta from +z in [0, pi]; phi from +x toward +y.
struct PolarAngles {
    float theta = 0.0f, phi = 0.0f;
};

// azimuth clockwise from north; plunge below the horizontal, downward positive.
struct AzimuthPlunge {
    float azimuth = 0.0f, plunge = 0.0f;
};

// Rows are the unit vectors of the rotated frame (for a stress state: sigma1,
// sigma2, sigma3), written in the geographic frame. m[row][column], 0-based.
struct RotationMatrix {
    float m[3][3] = {};
};

// Unit vector of v, or the zero vector when v is shorter than 2^-22.
DirectionCosines normalize_vector(DirectionCosines v);
// Polar angles of v; the zero vector gives (pi/2, 0).
PolarAngles vector_to_polar(DirectionCosines v);
DirectionCosines polar_to_vector(PolarAngles p);
// (pi/2 - phi, theta - pi/2); the azimuth is not wrapped.
AzimuthPlunge polar_to_azimuth_plunge(PolarAngles p);
// Azimuth in [0, 2 pi); an upward vector gets a negative plunge.
AzimuthPlunge vector_to_azimuth_plunge(DirectionCosines v);
DirectionCosines azimuth_plunge_to_vector(AzimuthPlunge a);
// The opposite direction of the same axis, azimuth in [0, 2 pi) for any
// azimuth above -5 pi.
AzimuthPlunge reverse_axis(AzimuthPlunge a);
// z-x-z Euler angles: a turn phi about z, theta about the new x, psi about
// the new z.
RotationMatrix euler_rotation_matrix(float theta, float phi, float psi);
// The part of v perpendicular to the unit normal n, (I - n n^T) v.
DirectionCosines project_onto_plane(DirectionCosines n, DirectionCosines v);
DirectionCosines cross_product(DirectionCosines a, DirectionCosines b);
// Downward normal (azimuth a + pi, plunge pi/2 - d) of the plane of dip
// direction a and dip d; not wrapped.
AzimuthPlunge plane_pole(AzimuthPlunge plane);
// asin(sin(a2 - a1)): positive when a2 lies clockwise of a1 by less than pi.
float horizontal_angle_difference(float a1, float a2);
AzimuthPlunge make_angle_pair(float p, float q);

} // namespace tarsel
