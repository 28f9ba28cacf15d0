#pragma once

// The signals that end the program at a user's or a session's request (SIGTERM, SIGINT, and
// SIGHUP, as a terminal that closes sends it), held back while something must not be cut in half.
//
// While a TEndSignalsHeld lives, such a signal ends nothing: it is noted, and Caught() says so,
// so that the work in hand can finish or undo what it made. When the hold ends, the signals get
// back the handling they had (by default: end the process at once), and a signal noted meanwhile
// is raised again, with that handling. Outside a hold the signals are left as they are.
//
// Holds do not nest; the one that lives first is the one that counts, the others hold nothing.
// SIGKILL cannot be held: what is in hand when it comes stays as it is.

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

private:
    bool FHolds = false;
    struct sigaction FOldTerm { };
    struct sigaction FOldInt { };
    struct sigaction FOldHup { };
};

} // namespace quorlane
