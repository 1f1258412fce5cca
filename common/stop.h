// A run the user stops: the long stages (the fill, the resampling, the
// refinement, the drawing) look at a flag between blocks of work and leave
// by Stopped, so that nothing of the run is kept and nothing half-written.
#pragma once

#include <atomic>
#include <exception>

namespace tarsel {

// Thrown where a stage sees its stop flag set; the stage's work is lost.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "the run was stopped"; }
};

// Whether a stop was asked; never for no flag.
inline bool stop_asked(const std::atomic<bool>* stop) noexcept
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Throws Stopped when a stop was asked.
inline void stop_if_asked(const std::atomic<bool>* stop)
{
    if (stop_asked(stop))
        throw Stopped();
}

} // namespace tarsel
