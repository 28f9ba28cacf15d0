#include "platform/qt/EndSignals.h"

#include <atomic>

namespace quorlane {

namespace {

// The signal noted during the hold, or 0; written by the handler, which may run on any thread.
volatile std::sig_atomic_t CaughtSignal = 0;
std::atomic<bool> Holding { false };

extern "C" void NoteEndSignal(int ASignal)
{
    CaughtSignal = ASignal;
}

} // namespace

TEndSignalsHeld::TEndSignalsHeld() noexcept
{
    bool Expected = false;
    if (!Holding.compare_exchange_strong(Expected, true))
        return;
    FHolds = true;
    CaughtSignal = 0;
    struct sigaction Note { };
    Note.sa_handler = NoteEndSignal;
    sigemptyset(&Note.sa_mask);
    // Restarted, so that a read or write cut by the signal goes on as if nothing came.
    Note.sa_flags = SA_RESTART;
    struct sigaction Ignore { };
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    for (std::size_t I = 0; I < Signals.size(); ++I)
        sigaction(Signals[I], Signals[I] == SIGPIPE ? &Ignore : &Note, &FOld[I]);
}

TEndSignalsHeld::~TEndSignalsHeld()
{
    if (!FHolds)
        return;
    for (std::size_t I = 0; I < Signals.size(); ++I)
        sigaction(Signals[I], &FOld[I], nullptr);
    const int Signal = CaughtSignal;
    CaughtSignal = 0;
    Holding = false;
    if (Signal != 0)
        std::raise(Signal);
}

bool TEndSignalsHeld::Caught() noexcept
{
    return CaughtSignal != 0;
}

} // namespace quorlane
