/*
 * Builds a CDM line straight into a caller's buffer, without a terminating null. Each field write
 * returns the position just past it, where the next one starts, so the order of the calls fixes
 * the columns. Both line writers end in the same code and so give the same bytes.
 */
#include "cdm_line.h"

#include <cstring>

namespace tarsel {

namespace {

// Right-justified in a field of the given width at out; asterisks when it
// does not fit. Returns the end of the field.
char* put_field(char* out, long long value, int width)
{
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest long long defined, whose magnitude no long
    // long can hold.
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[n++] = '-';
    // The minus sign counts towards the width: in a field of three, -45 just fits, while -100
    // needs four and becomes ***.
    if (n > width) {
        for (int i = 0; i < width; ++i)
            out[i] = '*';
        return out + width;
    }
    for (int i = 0; i < width - n; ++i)
        out[i] = ' ';
    // The digits were stored last first, so they are laid down from the right edge.
    for (int i = 0; i < n; ++i)
        out[width - 1 - i] = digits[i];
    return out + width;
}

} // namespace

static_assert(std::tuple_size_v<CdmAxisColumns> ==
              cdm_field_widths[0] + cdm_field_widths[1] + cdm_field_widths[2] + cdm_field_widths[3]);

CdmAxisColumns cdm_axis_columns(const CdmFields& f)
{
    CdmAxisColumns columns;
    char* out = columns.data();
    const long long values[4] = {f.sigma1_azimuth, f.sigma1_plunge, f.sigma3_azimuth, f.sigma3_plunge};
    for (int i = 0; i < 4; ++i)
        out = put_field(out, values[i], cdm_field_widths[i]);
    return columns;
}

void put_cdm_line(char* out, const CdmAxisColumns& axes, long long phi_tenths, long long fitness)
{
    std::memcpy(out, axes.data(), axes.size());
    out = put_field(out + axes.size(), phi_tenths, cdm_field_widths[4]);
    out = put_field(out, fitness, cdm_field_widths[5]);
    out[0] = cdm_line_end[0];
    out[1] = cdm_line_end[1];
}

void put_cdm_line(char* out, const CdmFields& f)
{
    put_cdm_line(out, cdm_axis_columns(f), f.phi_tenths, f.fitness);
}

std::string format_cdm_line(const CdmFields& fields)
{
    char line[cdm_line_size];
    put_cdm_line(line, fields);
    return std::string(line, cdm_line_length);
}

} // namespace tarsel
