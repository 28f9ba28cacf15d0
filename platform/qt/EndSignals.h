#pragma once

// The signals that end the program at a user's or a session's request, held back while something
// must not be cut in half: SIGTERM (a logout, kill), SIGINT (Ctrl+C), SIGHUP (a closed terminal, a
// dropped ssh session), SIGQUIT (Ctrl+\), and SIGUSR1 and SIGUSR2, whose default, too, ends the
// program.
//
// While a TEndSignalsHeld lives, such a signal ends nothing: it is noted, and Caught() says so,
// so that the work in hand can finish or undo what it made. When the hold ends, the signals get
// back the handling they had (by default: end the process at once), and a signal noted meanwhile
// is raised again, with that handling. Outside a hold the signals are left as they are. During the
// hold SIGPIPE is ignored as well, so that a pipe whose reader has gone makes the write fail
// (EPIPE), which the work in hand reports, instead of ending the program.
//
// Holds do not nest; the one that lives first is the one that counts, the others hold nothing.
// SIGKILL cannot be held: what is in hand when it comes stays as it is.

#include <array>
#include <csignal>

namespace quorlane {

class TEndSignalsHeld final {
public:
    TEndSignalsHeld() noexcept;
    ~TEndSignalsHeld();
    TEndSignalsHeld(const TEndSignalsHeld&) = delete;
    TEndSignalsHeld& operator=(const TEndSignalsHeld&) = delete;

    // Whether one of the signals came during the hold (or during the outer hold that counts).
    [[nodiscard]] static bool Caught() noexcept;

    // The signals held, SIGPIPE last.
    static constexpr std::array<int, 7> Signals { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1,
        SIGUSR2, SIGPIPE };

private:
    bool FHolds = false;
    std::array<struct sigaction, Signals.size()> FOld {};
};

} // namespace quorlane
