// Reading a text file a line at a time, in bounded pieces.
//
// Memory grows with the longest line, not with the file: a file of any size,
// or one still growing, is read as far as its reader wants it. Only regular
// files are read: a FIFO, a device or a folder is refused when it is opened
// (the open itself does not block, and what it opened is what is checked,
// so nothing can be swapped in between).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace tarsel {

// Which characters end a line. A line end after the last line adds no empty
// line in either case.
enum class LineEnds {
    lf,       // LF, a CR before it dropped (a lone CR is part of the line)
    cr_or_lf, // CR LF, LF or CR
};

class TextFile {
public:
    // No line a measurement needs is anywhere near this long.
    static constexpr std::size_t max_line_length = 64 * 1024;

    // Opens path for reading; with skip_byte_order_mark, a UTF-8 byte-order
    // mark at the start of the file (which some spreadsheets write) is no
    // part of its first line. Throws Error (its message a sentence naming the
    // file) when it cannot be opened or is not a regular file.
    TextFile(std::string path, LineEnds ends, bool skip_byte_order_mark = false);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // The next line without its end, valid until the next call; nothing at
    // the end of the file. Throws Error when reading fails or a line is
    // longer than max_line_length (its number in the Error's number).
    std::optional<std::string_view> next_line();
    // Whether no character is left unread.
    bool at_end();
    // The number of the line last given, from 1.
    std::uint64_t line_number() const { return line_number_; }
    const std::string& path() const { return path_; }

private:
    // Reads more after the unread part; false at the end of the file.
    bool fill();
    // The error of a file that cannot be opened or read, told in sentence.
    Error unreadable(std::string sentence) const;
    [[noreturn]] void fail(int error_number) const;
    [[noreturn]] void throw_line_too_long() const;
    // The line from the unread part's start to stop, past its end.
    std::string_view take_line(std::size_t stop);

    std::string path_;
    LineEnds ends_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0; // the unread part of buffer_
    bool eof_ = false;
    bool skip_byte_order_mark_;
    std::uint64_t line_number_ = 0;
};

// The lines of a text held in memory, as views, the way TextFile gives a
// file's with the same line ends: a byte-order mark (some spreadsheet
// exports write one) is skipped, and at_end tells whether any character is
// still unread.
class TextLines {
public:
    TextLines(std::string_view text, LineEnds ends)
        : text_(text), ends_(ends), pos_(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0)
    {}
    std::optional<std::string_view> next_line()
    {
        if (pos_ >= text_.size())
            return std::nullopt;
        const std::size_t end =
            std::min(text_.find_first_of(ends_ == LineEnds::lf ? "\n" : "\r\n", pos_), text_.size());
        std::string_view line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (end < text_.size() && text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
            ++pos_; // CR LF is one line end
        if (ends_ == LineEnds::lf && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++line_number_;
        return line;
    }
    bool at_end() const { return pos_ >= text_.size(); }
    // The number of the last line given, from 1.
    std::int64_t line_number() const { return line_number_; }

private:
    std::string_view text_;
    LineEnds ends_;
    std::size_t pos_;
    std::int64_t line_number_ = 0;
};

} // namespace tarsel
