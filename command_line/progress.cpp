/*
 * Rewrites one terminal line in place: a carriage return and the erase code wipe the old text, and
 * line_ remembers whether any is left to wipe.
 */
#include "command_line/progress.h"

namespace tarsel {

Progress::Progress(std::ostream& err, bool shown, const std::string& file) : err_(err), shown_(shown), file_(file) {}

Progress::~Progress()
{
    clear();
}

void Progress::clear()
{
    if (line_)
        err_ << "\r\033[K" << std::flush;
    line_ = false;
}

void Progress::stage(const char* text)
{
    if (!shown_)
        return;
    err_ << "\r\033[KTarsel: " << file_ << ": " << text << std::flush;
    line_ = true;
}

std::function<void(double)> Progress::fill()
{
    if (!shown_)
        return {};
    // Holds this, so the Progress must outlive the function. Shares are cut, not rounded (0.129
    // gives 12), and percent_ starts at -1 so that 0% shows.
    return [this](double share) {
        const int percent = int(share * 100.0);
        if (percent == percent_)
            return;
        percent_ = percent;
        line_ = true;
        err_ << "\r\033[KTarsel: " << file_ << ": scoring the candidates " << percent << "%" << std::flush;
    };
}

InversionProgress Progress::inversion()
{
    InversionProgress progress;
    progress.fill = fill();
    return progress;
}

} // namespace tarsel
