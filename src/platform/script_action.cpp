// The requests of the test driver's script to the program: posting one, the logic thread taking
// it and marking it done, and the counts the driver waits on.
#include "script_action.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace plat {

namespace {

std::mutex g_lock;
std::deque<std::string> g_waiting;
std::atomic<uint64_t> g_posted{0}, g_taken{0}, g_done{0};

}  // namespace

void post_script_action(const std::string& action) {
    std::lock_guard lk(g_lock);
    g_waiting.push_back(action);
    ++g_posted;
}

bool take_script_action(std::string* action) {
    std::lock_guard lk(g_lock);
    if (g_waiting.empty()) return false;
    if (action) *action = g_waiting.front();
    g_waiting.pop_front();
    ++g_taken;
    return true;
}

void script_action_done() {
    // Every request taken so far is done: marking one twice (a request that lets the driver
    // go on early, then ends) counts it once.
    std::lock_guard lk(g_lock);
    g_done = g_taken.load();
}

uint64_t script_actions_posted() { return g_posted.load(); }
uint64_t script_actions_done() { return g_done.load(); }

}  // namespace plat
