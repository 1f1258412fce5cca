// Double-precision geometry of lines, planes and stress tensors.
//
// Conventions, the same as the inversion's:
// - a right-handed frame, x east, y north, z up;
// - a line or an axis by its trend (azimuth, clockwise from north) and its
//   plunge (below the horizontal, positive downward);
// - a plane by its dip direction (the trend of its line of steepest
//   descent) and its dip (below the horizontal);
// - degrees at the interface, radians inside.
// Nothing here rounds to single precision: the inversion's own arithmetic,
// whose float roundings its results depend on, stays in its own modules.
#pragma once

namespace tarsel::geometry {

struct Vector {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vector operator+(Vector a, Vector b);
Vector operator-(Vector a, Vector b);
Vector operator-(Vector a);
Vector operator*(double s, Vector a);
double dot(Vector a, Vector b);
Vector cross(Vector a, Vector b);
double length(Vector a);
// a / |a|; the zero vector for a zero vector.
Vector unit(Vector a);

struct TrendPlunge {
    double trend = 0.0, plunge = 0.0; // degrees
};

struct DipDirectionDip {
    double dip_direction = 0.0, dip = 0.0; // degrees
};

// An angle in degrees brought into [0, 360).
double azimuth_in_turn(double degrees);

// The unit vector (cos p sin t, cos p cos t, -sin p).
Vector unit_vector(TrendPlunge line);
// The trend and plunge of v as it points: trend in [0, 360), plunge in
// [-90, 90] (upward negative). A vertical vector has trend 0.
TrendPlunge trend_plunge(Vector v);
// The line through v taken at its lower end: plunge in [0, 90]. A
// horizontal line keeps the trend v points to.
TrendPlunge axis_of(Vector v);

// The plane's normal pointing downward (its pole): trend dip direction +
// 180, plunge 90 - dip. A horizontal plane's pole is (0, 0, -1).
Vector downward_pole(DipDirectionDip plane);
// The plane whose pole is the line of n (either end of it).
DipDirectionDip plane_of_pole(Vector n);

// The angle between two vectors in degrees, 0 to 180, accurate also near 0
// and 180 (from the cross and the dot product rather than an arccosine).
double angle_between(Vector a, Vector b);
// The angle between two lines (either end), 0 to 90.
double angle_between_lines(Vector a, Vector b);

// m[row][column].
struct Matrix {
    double m[3][3] = {};
};

Matrix identity();
Matrix transpose(const Matrix& a);
Matrix operator*(const Matrix& a, const Matrix& b);
Vector operator*(const Matrix& a, Vector v);
// The rotation by angle degrees about axis, counter-clockwise seen from
// the axis's tip (the right-hand rule).
Matrix rotation_about(Vector axis, double degrees);

// The principal values and axes of a symmetric tensor: values in
// descending order (sigma1, sigma2, sigma3 for a stress tensor with
// compression positive), axes unit and right-handed (axes[2] = axes[0] x
// axes[1]). Where two values are equal, any orthonormal pair in their
// plane is returned.
struct PrincipalAxes {
    double values[3] = {};
    Vector axes[3];
};
PrincipalAxes principal_axes(const Matrix& symmetric);

} // namespace tarsel::geometry
