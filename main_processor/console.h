// Where the console program reads its replies: whole lines, each optionally
// after a prompt that stays on the same line as the reply.
#pragma once

#include "line_source.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace tarsel {

// The console: lines typed by the user. A prompt is shown before the next
// line is read; the reply is typed on the same line as the prompt.
class LineInput : public LineSource {
public:
    virtual void prompt(const std::string& text) = 0;
    // Whether Tab completes file names (an interactive terminal).
    virtual bool interactive() const { return false; }
};

// Plain lines from a stream; the prompt goes to the output stream at once.
// Replies piped in from a file are echoed, so that the console shows the
// same dialogue as when they are typed.
class StreamLineInput : public LineInput {
public:
    StreamLineInput(std::istream& in, std::ostream& out, bool echo = true) : in_(in), out_(out), echo_(echo) {}
    std::optional<std::string> next_line() override;
    void prompt(const std::string& text) override;

private:
    std::istream& in_;
    std::ostream& out_;
    bool echo_;
};

// Standard input: line editing with file-name completion when it is a
// terminal, plain lines otherwise.
std::unique_ptr<LineInput> make_console_input(std::ostream& out);

// Removes the CR of a CR LF line end left behind by a line reader.
void strip_carriage_return(std::string& line);

} // namespace tarsel
