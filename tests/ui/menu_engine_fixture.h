// The menu engine's fixture (tests/ui/test_menu.cpp, and the stored-message playback of
// tests/app): option functions that record each call and exit buttons that end the menu, their
// records cleared before each test.
#pragma once
#include <vector>

#include "ui/menu.h"
#include "ui/menu_test_util.h"

namespace menu_engine_test {

using ui::MenuItem;

// What the option functions saw: one record per call.
struct Call {
    int action;
    int key;
    bool with_item;
};
inline std::vector<Call> g_calls;
// The prompt of the exit button pressed last (0: none).
inline int g_exit_prompt = 0;

inline void Record(int action, int key, const MenuItem* item) { g_calls.push_back({action, key, item != nullptr}); }
inline void Exit(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    g_exit_prompt = item ? item->text : -1;
    ui::MenuEnd();
}

class MenuTest : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        g_calls.clear();
        g_exit_prompt = 0;
    }
};

}  // namespace menu_engine_test
