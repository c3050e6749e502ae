// The engine's reset protocol: one word tells every task which phase of a reset the instance
// is in (or that none runs, or that the instance is closing), which reset it is (a count), and
// which thread runs it. The tasks read it to know whether to stop work, drop what they read,
// or carry on; clients read it to wait for a reset to end.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"

namespace tts {

// The phases, with what holds in each. "The pipes" are the task pipes in their order:
// text-to-CMD (the window thread writes it), CMD-to-LTS, LTS-to-PH, PH-to-VTM and the sync
// pipe (each written by the task before it); the reset thread may write any of them.
// Every phase is entered by one function of engine.cpp, named here; no other code writes
// the phase.
//
// Running (reset_end): no reset runs. Every pipe may hold words; clients' text goes in
//   through the window thread, and each task writes its output pipe. No reset thread is
//   recorded.
// Dropping (reset_begin, which also counts the reset; reset_drop for the later flushes):
//   tasks stop the work in hand (halt) and drop what they read (discard). The reset has
//   emptied the pipes at its start; what they hold since is what the reset itself writes
//   (empty texts ending in the force character) and the sync points the tasks pass on. The
//   window thread writes no text. Clients' speech and syncs wait for the reset to end.
// Halted (reset_hold): work stays stopped, but what the tasks read is no longer dropped: the
//   force characters and sync points of the reset's own flushes pass through, so that a
//   sync of the reset's is answered. Clients' text still waits, and the normaliser drops
//   what reaches it.
// Draining (reset_drain): the tasks work again but drop what they read, so that what a task
//   still held when it was halted leaves the pipes unplayed. The reset then waits for every
//   pipe to be empty and every task idle, and resets the tasks' states.
// Restarting (reset_restart): the tasks' states are fresh; the reset writes the last voice
//   and a sync point into CMD-to-LTS and the tasks carry them out as in Running. Clients'
//   text still waits and the normaliser drops what reaches it. A reset inside a reset (on
//   the same thread) ends here, and the outer one carries on.
// Closing (reset_close): a full reset closes the memory output; the close syncs, and the
//   tasks run as in Running to answer it. Clients on other threads still wait.
// Closed (TtsFreeHandle through reset_shut): the instance is being freed. Every task stops
//   and drops what it reads until its input pipe closes under it; no reset runs again.
//
// The reset thread is recorded from Dropping to Closing. The count grows by one at every
// reset_begin and never goes back. A task that waited (for the sound device, a sync, a
// timer) compares the count before and after (TtsResetCame), since a whole reset may have
// come and gone meanwhile. Each task checks these invariants at the head of its loop in
// debug and sanitizer builds (TtsResetCheck).
enum class TtsPhase : uint32_t { Running, Dropping, Halted, Draining, Restarting, Closing, Closed };
constexpr uint32_t kTtsPhaseCount = 7;

// One value of the reset word: phase, count and reset thread, read and written whole.
struct TtsResetWord {
    uint64_t bits = 0;

    static constexpr uint64_t kPhaseMask = 7;
    static TtsResetWord make(TtsPhase phase, uint32_t count, uint32_t thread) {
        return {static_cast<uint64_t>(phase) | uint64_t{count & 0x1FFFFFFFu} << 3 | uint64_t{thread} << 32};
    }
    TtsPhase phase() const { return static_cast<TtsPhase>(bits & kPhaseMask); }
    uint32_t count() const { return static_cast<uint32_t>(bits >> 3) & 0x1FFFFFFFu; }
    uint32_t thread() const { return static_cast<uint32_t>(bits >> 32); }

    // Tasks stop the work in hand (a clause, a tone, a pause, a wait for pipes).
    bool halting() const {
        const TtsPhase p = phase();
        return p == TtsPhase::Dropping || p == TtsPhase::Halted || p == TtsPhase::Closed;
    }
    // Tasks drop what they read (sync points aside, which they pass on unanswered).
    bool discarding() const {
        const TtsPhase p = phase();
        return p == TtsPhase::Dropping || p == TtsPhase::Draining || p == TtsPhase::Closed;
    }
    // A reset runs and drops the speech taken before it (Closing is past that).
    bool resetting() const {
        const TtsPhase p = phase();
        return p == TtsPhase::Dropping || p == TtsPhase::Halted || p == TtsPhase::Draining ||
               p == TtsPhase::Restarting;
    }
    // The reset function has not returned yet: clients on other threads wait for it.
    bool reset_running() const { return resetting() || phase() == TtsPhase::Closing; }
    // The text path (CMD's input and the normaliser) drops what it is given.
    bool text_stopped() const { return halting() || resetting(); }
};

// The reset word with an event that is set whenever no reset runs, for the waits of clients.
class TtsResetState {
public:
    TtsResetWord load() const { return {word_.load()}; }
    // Only the transition functions of engine.cpp (and tests that stand in for a reset)
    // write the word. begin() counts a new reset and clears the event; finish() sets it.
    void begin(uint32_t thread) {
        over_.reset();
        const TtsResetWord w = load();
        word_.store(TtsResetWord::make(TtsPhase::Dropping, w.count() + 1, thread).bits);
    }
    void enter(TtsPhase phase) {
        const TtsResetWord w = load();
        word_.store(TtsResetWord::make(phase, w.count(), w.thread()).bits);
    }
    void finish(TtsPhase phase) {
        const TtsResetWord w = load();
        word_.store(TtsResetWord::make(phase, w.count(), 0).bits);
        over_.set();
    }
    // Waits until the reset that runs has ended (at once when none runs).
    void wait_over() {
        while (load().reset_running()) over_.wait(plat::kInfinite);
    }

private:
    std::atomic<uint64_t> word_{0};
    plat::Event over_{true, true};
};

// What a task saw at the head of its loop last time, for TtsResetCheck.
struct TtsResetSeen {
    uint32_t count = 0;
    bool any = false;
};

// The tasks that check the protocol at the head of their loops.
enum class TtsTask { Cmd, Lts, Ph, Vtm, Sync, Window };

}  // namespace tts
