// The file formats of a drawing, on their own: the drawing (drawing.h,
// which TarselIP's pictures use too) and the figures' files
// (figure_files.h, of the console program) both name them, and neither
// brings the other's libraries with it.
#pragma once

namespace tarsel::plots {

enum class Format { png, svg, pdf };

} // namespace tarsel::plots
