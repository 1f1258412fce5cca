/*
 * Reads a regular file through a POSIX descriptor into one buffer of fixed size and gives its
 * lines as views into that buffer. next_line looks for a line end from begin_ on, calls fill when
 * the unread part runs out, and leaves it to take_line to cut the view and move begin_ past the
 * end. Because fill shifts the unread part to the front, positions must be carried across it as
 * offsets from begin_, and earlier views do not survive it.
 */
#include "text_file.h"

#include "common/error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel {

namespace {

constexpr std::size_t piece_size = 64 * 1024;

// What a file that is not a regular one is, for the sentence that refuses it.
const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

} // namespace

Error TextFile::unreadable(std::string sentence) const
{
    Error error(std::move(sentence), ErrorKind::file_unreadable);
    error.file = path_;
    return error;
}

TextFile::TextFile(std::string path, LineEnds ends, bool skip_byte_order_mark)
    : path_(std::move(path)), ends_(ends), buffer_(max_line_length + piece_size + 1),
      skip_byte_order_mark_(skip_byte_order_mark)
{
    // Without blocking: opening a FIFO for reading would wait for a writer.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        throw unreadable("File " + path_ + " could not be opened: " + std::strerror(errno) + ".");
    struct stat status;
    if (::fstat(fd_, &status) != 0)
        fail(errno);
    if (!S_ISREG(status.st_mode)) {
        const std::string sentence =
            "File " + path_ + " cannot be read: it is " + kind_of(status.st_mode) + ", not a regular file.";
        throw unreadable(sentence);
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TextFile::~TextFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TextFile::fail(int error_number) const
{
    throw unreadable("File " + path_ + " could not be read: " + std::strerror(error_number) + ".");
}

bool TextFile::fill()
{
    // Once the end has been seen the file is not read again, even if it has grown since.
    if (eof_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        // There is room for a whole piece: at most max_line_length characters are unread here,
        // plus one for a CR waiting for its LF. Without room the read would ask for nothing, and
        // its 0 would pass for the end of the file.
        const ssize_t got = ::read(fd_, buffer_.data() + end_, std::min(piece_size, buffer_.size() - end_));
        // A signal that interrupts the read is no failure, so it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno);
        if (got == 0) {
            eof_ = true;
            return false;
        }
        end_ += std::size_t(got);
        if (skip_byte_order_mark_) {
            // Only at the very start of the file.
            skip_byte_order_mark_ = false;
            if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0)
                begin_ = 3;
            // When the mark was all that arrived, returning true would promise a character that is
            // not there.
            if (begin_ == end_)
                continue;
        }
        return true;
    }
}

bool TextFile::at_end()
{
    // An empty buffer does not yet mean the end, so this may read from the file and overwrite the
    // line last given.
    return begin_ == end_ && !fill();
}

std::optional<std::string_view> TextFile::next_line()
{
    if (at_end())
        return std::nullopt;
    const auto is_line_end = [this](char c) { return c == '\n' || (c == '\r' && ends_ == LineEnds::cr_or_lf); };
    std::size_t stop = begin_; // the first character not yet looked at
    for (;;) {
        while (stop < end_ && !is_line_end(buffer_[stop]))
            ++stop;
        // Tested before more is read, so a line without an end cannot outgrow the buffer. Exactly
        // 65536 characters still pass; with LineEnds::lf a CR before the LF counts among them.
        if (stop - begin_ > max_line_length)
            throw_line_too_long();
        if (stop < end_) {
            // A CR at the end of what has been read may be the first half of
            // a CR LF.
            if (buffer_[stop] == '\r' && stop + 1 == end_) {
                const std::size_t offset = stop - begin_;
                // The result is not needed: if nothing follows, the CR ends the line by itself.
                fill();
                stop = begin_ + offset;
            }
            return take_line(stop);
        }
        const std::size_t offset = stop - begin_;
        // fill may shift the text even when it returns false, so the line is cut at the updated
        // end_ and not at the old stop.
        if (!fill())
            return take_line(end_); // the last line, without an end
        stop = begin_ + offset;
    }
}

std::string_view TextFile::take_line(std::size_t stop)
{
    std::size_t next = stop;
    if (stop < end_) {
        next = stop + 1;
        if (buffer_[stop] == '\r' && next < end_ && buffer_[next] == '\n')
            ++next;
    }
    std::string_view line(buffer_.data() + begin_, stop - begin_);
    // The scan left this CR in the line: "ab\r\n" gives "ab", and "ab\r\r\n" keeps one CR.
    if (ends_ == LineEnds::lf && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    begin_ = next;
    ++line_number_;
    return line;
}

void TextFile::throw_line_too_long() const
{
    // line_number_ counts the lines already given, so the one that failed is the next.
    const std::uint64_t line = line_number_ + 1;
    Error error("Line " + std::to_string(line) + " of " + path_ + " is longer than " + std::to_string(max_line_length) +
                " characters.");
    error.kind = ErrorKind::line_too_long;
    error.file = path_;
    error.line = std::int64_t(std::min<std::uint64_t>(line, INT64_MAX));
    throw error;
}

} // namespace tarsel
