// The command line's progress, on standard error when it is a terminal: one
// line, rewritten in place, naming the data file and its stage.
#pragma once

#include "inversion.h"

#include <functional>
#include <ostream>
#include <string>

namespace tarsel {

class Progress {
public:
    // Nothing is written unless shown.
    Progress(std::ostream& err, bool shown, const std::string& file);
    // Clears the line, so that what follows starts on a clean one.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void stage(const char* text);
    // Clears the line shown, so that a message or the report that follows
    // starts at the line's beginning; the next stage shows it again.
    void clear();
    // How far the fill is, in whole percent, each step once; nothing when
    // not shown.
    std::function<void(double)> fill();
    // What an inversion tells: its fill as fill() shows it; its stage lines,
    // the dialogue's, never.
    InversionProgress inversion();

private:
    std::ostream& err_;
    bool shown_;
    std::string file_;
    int percent_ = -1;
    bool line_ = false; // a line is shown
};

} // namespace tarsel
