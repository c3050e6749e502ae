// The head pointer's gesture detector: a repeated nod or shake of one raw coordinate within
// the set time sounds a tone.
#include "headptr.h"

#include <algorithm>

#include "frame/Settings.h"
#include "frame/timers.h"
#include "platform/trace.h"

#include <climits>

namespace access_methods {

// ---------------------------------------------------------------- gestures

GestureDetector Gesture;
void (*GestureTone)(int frequency, int duration_ms) = nullptr;

namespace {

// GestDelayTime: the time a gesture must be made in, in 50 ms ticks.
constexpr int kGesturePeriod[22] = {25,  50,  75,  100, 125, 150, 175, 200, 225, 250, 275,
                                    300, 350, 400, 450, 500, 550, 600, 700, 800, 900, 1000};
// GestDistance: the least swing, in raw units of the head pointer's 17-bit coordinates.
constexpr int kGestureDistance[15] = {1000,  2500,  5000,  7500,  10000, 12500, 15000, 17500,
                                      20000, 25000, 30000, 35000, 40000, 45000, 50000};

bool gesture_period_over() { return Gesture.timer >= 0 && frame::TimerExpired(Gesture.timer); }

}  // namespace

void GestureInit() {
    const frame::StatusRecord& st = frame::status;
    Gesture.period = kGesturePeriod[std::clamp<int>(st.GestDelayTime, 0, 21)];
    Gesture.orientation = st.GestOrientation ? 1 : 0;
    Gesture.repetitions = std::clamp<int>(st.GestReps, 0, 5);
    Gesture.distance = kGestureDistance[std::clamp<int>(st.GestDistance, 0, 14)];
    Gesture.enabled = st.Gesturing != 0;
    GestureReset();
}

void GestureReset() {
    Gesture.count = 0;
    Gesture.armed = false;
    Gesture.rise_expected = true;
    // Above any sample, so that the first sample always starts the watch (the head pointer's
    // coordinates run to 131071).
    Gesture.low = INT_MAX;
    Gesture.high = 0;
    if (Gesture.timer >= 0) {
        frame::TimerStop(Gesture.timer);
        frame::TimerFree(&Gesture.timer);
    }
}

bool GestureFeed(int v) {
    GestureDetector& g = Gesture;
    bool swing = g.armed;
    if (v < g.low) {
        if (g.armed && g.count > 0) {
            // a new low in the middle of a gesture: the swing rules below take it
        } else {
            if (g.armed) GestureReset();
            g.low = v;
            swing = false;
        }
    } else if (!g.armed) {
        g.armed = true;
        g.timer = frame::TimerAlloc();
        if (g.timer >= 0) frame::TimerStart(g.timer, static_cast<uint32_t>(g.period));
        swing = true;
    }
    if (swing) {
        if (g.rise_expected) {
            if (v < g.low) {
                g.low = v;
            } else if (v - g.low >= g.distance) {
                if (!gesture_period_over()) {
                    ++g.count;
                    g.high = v;
                    g.rise_expected = false;
                } else {
                    GestureReset();
                    g.high = g.low = v;
                }
            }
        } else {
            if (v > g.high) {
                g.high = v;
            } else if (g.high - v >= g.distance) {
                if (!gesture_period_over()) {
                    g.low = v;
                    g.rise_expected = true;
                } else {
                    GestureReset();
                    g.low = g.high = v;
                }
            }
        }
    }
    if (g.count >= g.repetitions) {
        GestureReset();
        return true;
    }
    return false;
}

void GestureInput(int rawX, int rawY) {
    if (!Gesture.enabled) return;
    if (GestureFeed(Gesture.orientation == 1 ? rawX : rawY)) {
        plat::trace("gesture", "recognised");
        if (GestureTone) GestureTone(3000, 500);
    }
}

}  // namespace access_methods
