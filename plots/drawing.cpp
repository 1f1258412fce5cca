/*
 * Runs a figure's drawing from an empty cairo surface to the bytes of a PNG, SVG or PDF, and
 * supplies the text, arrows, symbols and colours drawn on it. A Drawing opens the surface, callers
 * draw in points through its context, and finish() closes it and yields the bytes, which save()
 * writes to a path. Text is first made valid UTF-8, then its characters without a glyph go into
 * one list for the whole process, guarded by a mutex, from which a single warning is built.
 * Cairo's errors stay in the context and surface until finish() turns them into an Error.
 */
#include "plots/drawing.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/utf8.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace tarsel::plots {

namespace {

// Cairo calls this for each piece of a file it writes, with closure the address given when the
// surface was created or written; pieces are appended in the order they come.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// One call after the drawing is enough, because a cairo object that fails keeps its first error
// and ignores later drawing calls.
void check(cairo_status_t status)
{
    if (status != CAIRO_STATUS_SUCCESS)
        throw Error(std::string("A figure could not be drawn: ") + cairo_status_to_string(status) + ".");
}

// cairo names an SVG's groups and images after its surfaces' numbers,
// which count every surface the process ever made; numbered afresh in the
// order they appear, the same drawing gives the same bytes.
std::vector<std::uint8_t> renumbered_svg(const std::vector<std::uint8_t>& svg)
{
    const std::string text(svg.begin(), svg.end());
    std::string out;
    out.reserve(text.size());
    // Both prefixes share one counter, and the key holds the prefix too, so different names stay
    // different: surface12, image15, then surface12 again become surface1, image2, surface1.
    std::map<std::string, int> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t best = std::string::npos;
        std::string prefix;
        for (const char* p : {"surface", "image"}) {
            const std::size_t at = text.find(p, i);
            // The nearest of the two prefixes wins; find gives npos for an absent one, which is
            // never less than best.
            if (at < best) {
                best = at;
                prefix = p;
            }
        }
        if (best == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        std::size_t end = best + prefix.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // Only a prefix with digits after it and a quote or # just before it counts as a name, so
        // that a definition and the references to it change together while other text stays as it
        // is.
        const bool named = end > best + prefix.size() && best > 0 && (text[best - 1] == '"' || text[best - 1] == '#');
        out.append(text, i, best - i);
        if (named) {
            const std::string key = text.substr(best, end - best);
            const auto [it, fresh] = numbers.emplace(key, int(numbers.size()) + 1);
            out += prefix + std::to_string(it->second);
            i = end;
        } else {
            out += prefix;
            i = best + prefix.size();
        }
    }
    return {out.begin(), out.end()};
}

} // namespace

Drawing::Drawing(Format format, double width, double height) : format_(format)
{
    // For 300 x 375 points the PNG gets 900 x 1125 pixels, while SVG and PDF take the points
    // themselves. Those two stream into bytes_ by its address, so the Drawing must stay where it
    // is while its surface lives.
    switch (format) {
    case Format::png:
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(std::lround(width * png_pixels_per_point)),
                                              int(std::lround(height * png_pixels_per_point)));
        break;
    case Format::svg:
        surface_ = cairo_svg_surface_create_for_stream(append_bytes, &bytes_, width, height);
        break;
    case Format::pdf:
        surface_ = cairo_pdf_surface_create_for_stream(append_bytes, &bytes_, width, height);
        // A fixed date: the same figure, the same bytes.
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00+00:00");
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Tarsel");
        break;
    }
    cr_ = cairo_create(surface_);
    // Only the PNG surface counts in pixels; this scale lets the same drawing code work in points
    // for every format.
    if (format == Format::png)
        cairo_scale(cr_, png_pixels_per_point, png_pixels_per_point);
    cairo_select_font_face(cr_, font_family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // The ground is painted before anything else, as it would cover earlier marks; the source then
    // goes back to black for callers that set no colour.
    set_colour(cr_, white);
    cairo_paint(cr_);
    set_colour(cr_, black);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Drawing::~Drawing()
{
    // The surface goes while bytes_ still exists, since a stream surface that was never finished
    // writes its remaining output when destroyed.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

std::vector<std::uint8_t> Drawing::finish()
{
    check(cairo_status(cr_));
    if (format_ == Format::png) {
        // The PNG is encoded whole at each call, so bytes from an earlier call must go first.
        bytes_.clear();
        check(cairo_surface_write_to_png_stream(surface_, append_bytes, &bytes_));
    } else {
        // SVG and PDF files are complete only once the surface is finished, so the bytes are read
        // and renumbered after this, and nothing can be drawn afterwards.
        cairo_surface_finish(surface_);
        check(cairo_surface_status(surface_));
        if (format_ == Format::svg)
            bytes_ = renumbered_svg(bytes_);
    }
    return bytes_;
}

void save(Drawing& drawing, const std::string& path)
{
    // The bytes are made before the path is touched, so a cairo failure throws with no file
    // written.
    const std::vector<std::uint8_t> bytes = drawing.finish();
    write_file_atomically(path, bytes.data(), bytes.size());
}

void set_colour(cairo_t* cr, Colour c)
{
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
}

namespace {

// The characters drawn without a glyph, in the order first met, and
// whether they were told. Both programs may draw on more than one thread.
struct MissingGlyphs {
    std::mutex mutex;
    std::vector<char32_t> characters;
    bool told = false;
};
// The list is made at first use and shared by all drawings; hold its mutex to read or change it.
MissingGlyphs& missing_glyphs()
{
    static MissingGlyphs missing;
    return missing;
}

// Notes the characters of text (UTF-8) the context's font draws as its
// glyph 0, the box of a missing character.
void note_missing_glyphs(cairo_t* cr, const std::string& shown)
{
    // The font is the one now set on the context, so face, weight and size must be chosen before
    // this call.
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int glyph_count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    if (cairo_scaled_font_text_to_glyphs(font, 0.0, 0.0, shown.data(), int(shown.size()), &glyphs, &glyph_count,
                                         &clusters, &cluster_count, &flags) != CAIRO_STATUS_SUCCESS)
        return;
    std::vector<char32_t> lacking;
    // byte and glyph mark where the current cluster starts in the text and in the glyph array;
    // both move on by the cluster's counts, missing or not, to keep the two in step.
    std::size_t byte = 0;
    int glyph = 0;
    for (int c = 0; c < cluster_count; ++c) {
        bool missing = false;
        for (int g = 0; g < clusters[c].num_glyphs && glyph + g < glyph_count; ++g)
            missing = missing || glyphs[glyph + g].index == 0;
        if (missing)
            for (std::size_t k = byte; k < byte + std::size_t(clusters[c].num_bytes);) {
                // At least one byte is taken each time, so the loop ends even where no character
                // is recognised; spaces and controls are not noted.
                const std::size_t length = std::max<std::size_t>(1, utf8::character_length(shown, k));
                const char32_t ch = utf8::code_point(shown, k, std::min(length, shown.size() - k));
                if (ch > 0x20)
                    lacking.push_back(ch);
                k += length;
            }
        byte += std::size_t(clusters[c].num_bytes);
        glyph += clusters[c].num_glyphs;
    }
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    if (lacking.empty())
        return;
    MissingGlyphs& m = missing_glyphs();
    // The lock is taken only to merge what was found, keeping each character once and in the order
    // first met.
    const std::lock_guard<std::mutex> lock(m.mutex);
    for (char32_t ch : lacking)
        if (std::find(m.characters.begin(), m.characters.end(), ch) == m.characters.end())
            m.characters.push_back(ch);
}

} // namespace

std::string drawable_text(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8::character_length(bytes, i);
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // For example, a tab becomes \x09 and a stray 0x85 becomes \x85, while a stray 0xE9 goes
        // on to the next branch and becomes é. Zero bytes are escaped too, so the result can be
        // passed on as a C string without being cut short.
        if (b < 0x20 || b == 0x7F || (length == 0 && b < 0xA0)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(b));
            out += escaped;
            ++i;
        } else if (length == 0) {
            utf8::append(out, char32_t(b));
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

std::string missing_glyphs_warning(const std::string& drawings)
{
    MissingGlyphs& m = missing_glyphs();
    const std::lock_guard<std::mutex> lock(m.mutex);
    // An empty list leaves told unset, so a later call can still warn; once told, characters noted
    // afterwards are not reported.
    if (m.told || m.characters.empty())
        return "";
    m.told = true;
    // The first few name the trouble; with no font at all the list would
    // be the alphabet.
    constexpr std::size_t named = 8;
    std::string list;
    for (std::size_t i = 0; i < m.characters.size() && i < named; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, " (U+%04X)", unsigned(m.characters[i]));
        if (i > 0)
            list += ", ";
        utf8::append(list, m.characters[i]);
        list += code;
    }
    // With 11 characters noted, the first eight are listed, followed by "and 3 more".
    if (m.characters.size() > named)
        list += " and " + std::to_string(m.characters.size() - named) + " more";
    return "warning: the fonts found have no glyph for " + list + ": " + drawings +
           " show boxes in their place (install fonts-dejavu-core)";
}

void text(cairo_t* cr, Point p, const std::string& words, double size, double anchor_x, bool middle, bool bold)
{
    // Measuring, noting and showing all use this converted text, so the anchor fits what is drawn.
    const std::string shown = drawable_text(words);
    cairo_select_font_face(cr, font_family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    note_missing_glyphs(cr, shown);
    cairo_text_extents_t e;
    cairo_text_extents(cr, shown.c_str(), &e);
    // The height of a capital, for centring on a point whatever the text.
    const double rise = middle ? 0.36 * size : 0.0;
    // y grows downwards, so adding rise lowers the baseline: at size 10 it lies 3.6 points below
    // p.y. The anchor shifts the start left by its share of the advance width.
    cairo_move_to(cr, p.x - anchor_x * e.x_advance, p.y + rise);
    cairo_show_text(cr, shown.c_str());
    // Showing text leaves a current point at its end, from which a following arc would draw a
    // joining line.
    cairo_new_path(cr);
}

void arrow(cairo_t* cr, Point a, Point b, double head, double line_width, Colour c)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l = std::hypot(dx, dy);
    // Coinciding ends give no direction and would divide by zero; written this way, the test also
    // rejects NaN.
    if (!(l > 0.0))
        return;
    const double ux = dx / l, uy = dy / l;
    // The shaft stops where the head begins, so a wide line leaves the tip sharp.
    const double shaft = std::max(0.0, l - head * 0.8);
    set_colour(cr, c);
    cairo_set_line_width(cr, line_width);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, a.x + ux * shaft, a.y + uy * shaft);
    cairo_stroke(cr);
    // Half the head's width, laid off on both sides along the perpendicular (-uy, ux). With length
    // 10 and head 5, the head's base is 5 from a and the shaft ends at 6, so they overlap by 1 and
    // leave no gap.
    const double w = head * 0.45;
    cairo_move_to(cr, b.x, b.y);
    cairo_line_to(cr, b.x - ux * head - uy * w, b.y - uy * head + ux * w);
    cairo_line_to(cr, b.x - ux * head + uy * w, b.y - uy * head - ux * w);
    cairo_close_path(cr);
    cairo_fill(cr);
}

namespace {

// Needs a path already laid down: the fill keeps it for the stroke, which then clears it. The
// context is left with a black source and this line width.
void fill_and_outline(cairo_t* cr, Colour fill, double outline)
{
    set_colour(cr, fill);
    cairo_fill_preserve(cr);
    set_colour(cr, black);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
}

} // namespace

void circle_symbol(cairo_t* cr, Point p, double r, Colour fill, double outline)
{
    // Without a fresh path, the arc would be joined by a line to any current point left behind.
    cairo_new_path(cr);
    cairo_arc(cr, p.x, p.y, r, 0.0, 2.0 * M_PI);
    fill_and_outline(cr, fill, outline);
}

void triangle_symbol(cairo_t* cr, Point p, double r, Colour fill, double outline)
{
    // Corners lie at distance r from p, the first straight up, the others at r times cos 30° to
    // each side and r/2 below, so p is the triangle's centre.
    cairo_move_to(cr, p.x, p.y - r);
    cairo_line_to(cr, p.x + r * 0.8660254037844386, p.y + r * 0.5);
    cairo_line_to(cr, p.x - r * 0.8660254037844386, p.y + r * 0.5);
    cairo_close_path(cr);
    fill_and_outline(cr, fill, outline);
}

void square_symbol(cairo_t* cr, Point p, double r, Colour fill, double outline)
{
    // Half the side is r divided by the square root of 2, which puts the corners at distance r.
    const double h = r * 0.7071067811865476;
    cairo_rectangle(cr, p.x - h, p.y - h, 2.0 * h, 2.0 * h);
    fill_and_outline(cr, fill, outline);
}

Colour viridis(double t)
{
    // The scale at 0, 1/8, ..., 1.
    static constexpr Colour table[] = {
        {0.267004, 0.004874, 0.329415}, {0.282623, 0.140926, 0.457517}, {0.253935, 0.265254, 0.529983},
        {0.206756, 0.371758, 0.553117}, {0.163625, 0.471133, 0.558148}, {0.127568, 0.566949, 0.550556},
        {0.134692, 0.658636, 0.517649}, {0.266941, 0.748751, 0.440573}, {0.993248, 0.906157, 0.143936}};
    // NaN and infinities count as 0, since clamp lets NaN through and it has no valid conversion
    // to an index. For t = 0.3, s is 2.4, giving entry 2 moved 0.4 of the way to entry 3.
    const double s = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * 8.0;
    // The cap at 7 keeps i + 1 within the nine entries: t = 1 gives i = 7 and f = 1, which is
    // exactly the last colour.
    const int i = std::min(int(s), 7);
    const double f = s - i;
    const Colour& a = table[i];
    const Colour& b = table[i + 1];
    return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f, a.blue + (b.blue - a.blue) * f};
}

} // namespace tarsel::plots
