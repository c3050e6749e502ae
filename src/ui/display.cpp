// The screen guard, the text conversions, and the display's start-up and shutdown.
#include "display.h"

#include <cstring>
#include <type_traits>

#include "display_keys.h"
#include "fonts.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "platform/sync.h"

namespace ui {

// ---------------------------------------------------------------- screen guard

std::atomic<uint32_t> s_idThread{0};

namespace {

// The screen lock, made on its first acquisition. A critical section of the platform: a
// thread waiting for it is known to the program clock.
plat::RecursiveLock& screen_lock() {
    static plat::RecursiveLock lock;
    return lock;
}

// How deep the calling thread holds the guard (more than 1 only after a nesting), and
// whether a nesting waits to be reported. The report is made once the thread has left the
// lock: a report may wait for the user, and the timer thread and touch feedback must be
// able to draw meanwhile.
thread_local int guard_depth = 0;
thread_local bool nesting_seen = false;

}  // namespace

ScreenDC::ScreenDC() : dc_(plat::DC::screen()) {
    screen_lock().lock();
    const uint32_t me = plat::current_thread_id();
    if (s_idThread.load() == me) nesting_seen = true;
    ++guard_depth;
    s_idThread.store(me);
}

ScreenDC::~ScreenDC() {
    // After a nesting the outer guard still holds the lock: the owner stays recorded.
    const bool last = --guard_depth == 0;
    if (last) s_idThread.store(0);
    screen_lock().unlock();
    if (last && nesting_seen) {
        nesting_seen = false;
        frame::AssertFailed("idThread != s_idThread", __FILE__, __LINE__);
    }
}

bool ScreenLockHeldByMe() { return guard_depth > 0; }

plat::DC& MemoryDC() {
    static plat::DC dc;
    return dc;
}

// ---------------------------------------------------------------- text conversion

namespace {

// Every thread has buffers of its own, so a thread can rely on its result until it
// converts again, whichever threads convert meanwhile.
thread_local char16_t wide_buffer[C2WBUFSIZE];
thread_local char16_t wide_buffer2[C2WBUFSIZE];
thread_local char narrow_buffer[C2WBUFSIZE];
thread_local char narrow_buffer2[C2WBUFSIZE];

// The number of characters to copy at most, the terminating zero included.
int checked_length(int length) {
    if (length < 0) return 0;
    if (length >= C2WBUFSIZE) {
        frame::AssertFailed("iLen < C2WBUFSIZE", __FILE__, __LINE__);
        return C2WBUFSIZE - 1;
    }
    return length;
}

template <typename To, typename From>
To* convert(To* buffer, const From* text, int length) {
    int n = checked_length(length);
    int i = 0;
    if (text) {
        for (; i < n; ++i) {
            buffer[i] = static_cast<To>(static_cast<std::make_unsigned_t<From>>(text[i]) & 0xFF);
            if (text[i] == 0) return buffer;
        }
    }
    buffer[i] = 0;
    return buffer;
}

}  // namespace

char16_t* CharToWide(const char* text, int length) { return convert(wide_buffer, text, length); }
char16_t* CharToWide2(const char* text, int length) { return convert(wide_buffer2, text, length); }
char* WideToChar(const char16_t* text, int length) { return convert(narrow_buffer, text, length); }
char* WideToChar2(const char16_t* text, int length) { return convert(narrow_buffer2, text, length); }

// ---------------------------------------------------------------- start-up and shutdown

int SysMsgTimer = -1;

void DisplayInit() {
    // Start-up runs this more than once (and touch recalibration again): one timer is enough.
    if (SysMsgTimer < 0) {
        int timer = frame::TimerAlloc();
        if (timer >= 0 && timer < frame::TIMERS) SysMsgTimer = timer;
    }
    {
        ScreenDC guard;
        // A memory context compatible with the screen: it draws into whatever bitmap a
        // routine selects, converting to and from the screen's pixels.
        MemoryDC() = plat::DC();
    }
    LoadFixedBitmaps();
}

int DisplayPaint() { return 0; }
void DisplayRefresh() {}
int DisplayNeedsRefresh() { return 0; }

void DisplayFreeAll() {
    FreeBitmapFonts();
    FreeKeyDrawing();
    FreeFixedBitmaps();
}

}  // namespace ui
