/*
 * Converts between compass angles and vectors, and supplies the vector and matrix algebra and the
 * eigenvalue solver used on them. Lines pass through unit_vector and trend_plunge, and planes are
 * handled as their downward poles by way of the same pair. The functions work on values alone and
 * share no state, so no order of calls is needed.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tarsel::geometry {

namespace {

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

double radians(double degrees)
{
    return degrees / degrees_per_radian;
}

double degrees(double radians)
{
    return radians * degrees_per_radian;
}

} // namespace

Vector operator+(Vector a, Vector b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector operator-(Vector a, Vector b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector operator-(Vector a)
{
    return {-a.x, -a.y, -a.z};
}

Vector operator*(double s, Vector a)
{
    return {s * a.x, s * a.y, s * a.z};
}

double dot(Vector a, Vector b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector cross(Vector a, Vector b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(Vector a)
{
    return std::hypot(a.x, a.y, a.z);
}

Vector unit(Vector a)
{
    const double l = length(a);
    // The test keeps a zero length from being divided by; a NaN length fails it too and gives the
    // zero vector.
    return l > 0.0 ? (1.0 / l) * a : Vector{};
}

double azimuth_in_turn(double a)
{
    // fmod keeps the sign of its argument: 725 gives 5 at once, while -30 stays -30 and needs the
    // added turn to become 330.
    double r = std::fmod(a, 360.0);
    if (r < 0.0)
        r += 360.0;
    // -1e-18 + 360 rounds to 360, which is 0.
    return r >= 360.0 ? 0.0 : r;
}

Vector unit_vector(TrendPlunge line)
{
    const double t = radians(line.trend), p = radians(line.plunge);
    return {std::cos(p) * std::sin(t), std::cos(p) * std::cos(t), -std::sin(p)};
}

TrendPlunge trend_plunge(Vector v)
{
    const double horizontal = std::hypot(v.x, v.y);
    // East goes before north in atan2, which makes the angle run clockwise from north: (1, 0, 0)
    // gives 90.
    const double trend = horizontal > 0.0 ? azimuth_in_turn(degrees(std::atan2(v.x, v.y))) : 0.0;
    return {trend, degrees(std::atan2(-v.z, horizontal))};
}

TrendPlunge axis_of(Vector v)
{
    // Only a vector pointing above the horizontal is reversed: (0, 1, 1) becomes (0, -1, -1),
    // trend 180 and plunge 45.
    return trend_plunge(v.z > 0.0 ? -v : v);
}

Vector downward_pole(DipDirectionDip plane)
{
    // A plane dipping 30 toward 90 has its pole at trend 270, plunge 60. The sum may pass 360,
    // since only its sine and cosine are used.
    return unit_vector({plane.dip_direction + 180.0, 90.0 - plane.dip});
}

DipDirectionDip plane_of_pole(Vector n)
{
    // Taking the lower end first keeps the dip within 0 to 90. An exactly vertical n has trend 0,
    // so its plane comes out with dip direction 180 and dip 0.
    const TrendPlunge pole = axis_of(n);
    return {azimuth_in_turn(pole.trend + 180.0), 90.0 - pole.plunge};
}

double angle_between(Vector a, Vector b)
{
    // Both arguments grow with |a| |b|, so the vectors need not be of unit length.
    return degrees(std::atan2(length(cross(a, b)), dot(a, b)));
}

double angle_between_lines(Vector a, Vector b)
{
    const double angle = angle_between(a, b);
    // A line has no sense, so 150 between the vectors is 30 between the lines.
    return angle > 90.0 ? 180.0 - angle : angle;
}

Matrix identity()
{
    Matrix i;
    for (int k = 0; k < 3; ++k)
        i.m[k][k] = 1.0;
    return i;
}

Matrix transpose(const Matrix& a)
{
    Matrix t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = a.m[c][r];
    return t;
}

Matrix operator*(const Matrix& a, const Matrix& b)
{
    Matrix p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
    return p;
}

Vector operator*(const Matrix& a, Vector v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

Matrix rotation_about(Vector axis, double angle)
{
    // Rodrigues: R = cos a I + sin a [u]x + (1 - cos a) u u^T.
    const Vector u = unit(axis);
    // The axis may have any length but zero: then u vanishes and the matrix is cos a times the
    // identity, which is no rotation.
    const double c = std::cos(radians(angle)), s = std::sin(radians(angle)), k = 1.0 - c;
    Matrix r;
    r.m[0][0] = c + k * u.x * u.x;
    r.m[0][1] = k * u.x * u.y - s * u.z;
    r.m[0][2] = k * u.x * u.z + s * u.y;
    r.m[1][0] = k * u.y * u.x + s * u.z;
    r.m[1][1] = c + k * u.y * u.y;
    r.m[1][2] = k * u.y * u.z - s * u.x;
    r.m[2][0] = k * u.z * u.x - s * u.y;
    r.m[2][1] = k * u.z * u.y + s * u.x;
    r.m[2][2] = c + k * u.z * u.z;
    return r;
}

namespace {

// One Jacobi rotation in the plane (p, q) that zeroes a[p][q], applied to a
// and accumulated into the columns of v.
void jacobi_rotation(double a[3][3], double v[3][3], int p, int q)
{
    // Besides saving work, this keeps theta below from dividing by zero.
    if (a[p][q] == 0.0)
        return;
    // t = tan of the rotation angle, the smaller root for stability.
    const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
    // With equal diagonal entries theta is zero, and copysign still gives t a size of 1, a turn of
    // 45 degrees.
    const double t = std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
    // Columns are turned first and then rows, which together keep a symmetric and its eigenvalues
    // unchanged. The row loop has to work on what the column loop wrote.
    for (int k = 0; k < 3; ++k) {
        const double akp = a[k][p], akq = a[k][q];
        a[k][p] = c * akp - s * akq;
        a[k][q] = s * akp + c * akq;
    }
    for (int k = 0; k < 3; ++k) {
        const double apk = a[p][k], aqk = a[q][k];
        a[p][k] = c * apk - s * aqk;
        a[q][k] = s * apk + c * aqk;
    }
    // v takes the column step alone, so its column k stays the axis that belongs to a[k][k].
    for (int k = 0; k < 3; ++k) {
        const double vkp = v[k][p], vkq = v[k][q];
        v[k][p] = c * vkp - s * vkq;
        v[k][q] = s * vkp + c * vkq;
    }
}

} // namespace

PrincipalAxes principal_axes(const Matrix& symmetric)
{
    double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each entry is averaged with its mirror image, because the rotations rely on exact symmetry.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = 0.5 * (symmetric.m[r][c] + symmetric.m[c][r]);
    // Cyclic Jacobi sweeps: each squares the off-diagonal part's size, so a
    // handful reach the rounding floor; the cap only guards against NaN.
    for (int sweep = 0; sweep < 64; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double diagonal = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        // The negated form also leaves the loop when a sum is NaN, since comparisons with NaN are
        // false.
        if (!(off > 1e-300 && off > diagonal * 1e-18))
            break;
        jacobi_rotation(a, v, 0, 1);
        jacobi_rotation(a, v, 0, 2);
        jacobi_rotation(a, v, 1, 2);
    }
    int order[3] = {0, 1, 2};
    // Indices are sorted instead of values, so that each axis can follow its value.
    std::sort(order, order + 3, [&](int i, int j) { return a[i][i] > a[j][j]; });
    PrincipalAxes result;
    for (int k = 0; k < 3; ++k) {
        result.values[k] = a[order[k]][order[k]];
        result.axes[k] = {v[0][order[k]], v[1][order[k]], v[2][order[k]]};
    }
    // Sorting can leave the axes left-handed. As they are already orthogonal, the cross product
    // changes at most the third one's sign, apart from rounding.
    result.axes[2] = cross(result.axes[0], result.axes[1]);
    return result;
}

} // namespace tarsel::geometry
