#include "console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include <editline/readline.h>

namespace tarsel {

void strip_carriage_return(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

std::optional<std::string> StreamLineInput::next_line()
{
    std::string line;
    if (!std::getline(in_, line))
        return std::nullopt;
    strip_carriage_return(line);
    if (echo_)
        out_ << line << "\n" << std::flush;
    return line;
}

void StreamLineInput::prompt(const std::string& text)
{
    out_ << text << std::flush;
}

namespace {

// A terminal: libedit shows the prompt itself, so that editing keys and Tab
// redraw the line correctly; Tab completes file names (libedit's default).
class EditLineInput : public LineInput {
public:
    explicit EditLineInput(std::ostream& out) : out_(out) {}
    std::optional<std::string> next_line() override
    {
        out_.flush();
        char* raw = readline(pending_prompt_.c_str());
        pending_prompt_.clear();
        if (raw == nullptr)
            return std::nullopt;
        std::string line(raw);
        std::free(raw);
        if (!line.empty())
            add_history(line.c_str());
        return line;
    }
    void prompt(const std::string& text) override { pending_prompt_ = text; }
    bool interactive() const override { return true; }

private:
    std::ostream& out_;
    std::string pending_prompt_;
};

} // namespace

std::unique_ptr<LineInput> make_console_input(std::ostream& out)
{
    if (isatty(STDIN_FILENO)) {
        if (isatty(STDOUT_FILENO))
            return std::make_unique<EditLineInput>(out);
        // Typed on a terminal that echoes by itself.
        return std::make_unique<StreamLineInput>(std::cin, out, false);
    }
    return std::make_unique<StreamLineInput>(std::cin, out, true);
}

} // namespace tarsel
