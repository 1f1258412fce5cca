// Bitmap files with a colour table: 1, 4 or 8 bits per pixel, uncompressed,
// rows stored bottom-up or top-down, with the 12-byte core header or the
// 40-byte (or longer) info header. Anything else gets an Error naming
// the file; reading never goes past the bytes the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palette_canvas.h"

namespace tarsel::ip {

// Decodes a bitmap held in memory; name is the file name told in errors.
Picture decode_bmp(const std::vector<std::uint8_t>& bytes, const std::string& name);
// The bytes of a bitmap file for the picture: its size, bit depth, colour table
// and resolution; rows bottom-up.
std::vector<std::uint8_t> encode_bmp(const Picture& picture);

// Loads the bitmap at path into picture. Returns false, with picture unchanged,
// when the file cannot be opened (missing, unreadable, a folder); throws
// Error when it opens but cannot be read or is not such a bitmap.
bool load_bmp_file(const std::string& path, Picture& picture);
// Saves the picture to path, replacing a file of that name, whole or not at
// all (common/atomic_file.h): a failure never leaves a partial picture behind.
// Throws Error ("File PATH could not be written: REASON.") when the picture
// cannot be written.
void save_bmp_file(const Picture& picture, const std::string& path);

} // namespace tarsel::ip
