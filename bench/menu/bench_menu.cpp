// Menu benchmark.
//
//   bench_menu [ROUNDS] [--shots DIR]
//
// Measures, in wall-clock time on this machine:
//  - opening a full menu page: MenuRunLoop from its call until the menu has drawn every item
//    (frame, caption, key texts, the value each option function shows), its message line, and
//    taken its first input (an OK press already waiting), then closing;
//  - the drawing alone (MenuDrawAll(1) of the same page);
//  - the feedback menu, opened by its key function on a thread posing as the logic thread: its
//    first page drawn whole (MenuDrawAll(1) of the running table), and a press of "More Items"
//    (the page swapped in place and drawn);
//  - a message box from its call to the restored screen, on the small and on the large panel
//    (answered by a queued script answer, so no input is waited for).
// The device root is a temporary folder holding the fonts of the default device image.
// With --shots DIR screenshots of the menu page and of both boxes are saved into DIR.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/font_paths.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "app/menu_settings.h"
#include "ui/prompts.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms_since;
using bench::Stats;
using ui::KeyAt;
using ui::MenuItem;

namespace {

int g_values[16];

// A value item: shows its number, steps it.
void Value(int action, int key, const MenuItem*) {
    int& v = g_values[((key >> 4) * 3 + (key & 15) / 3) % 16];
    if (action == ui::MENU_INCREASE) ++v;
    if (action == ui::MENU_DECREASE) --v;
    char text[16];
    snprintf(text, sizeof text, "%d", v);
    ui::MenuShowValue(key, text);
}
void Plain(int, int, const MenuItem*) {}
// The OK key: while the page is drawn it puts its own press into the queue, so that the run
// loop takes it as its first input without waiting.
void OkPressedAtOnce(int action, int, const MenuItem*) {
    if (action == ui::MENU_DRAW) ui::PostKey(ui::MenuFindOption(OkPressedAtOnce));
    ui::MenuOk(action, 0, nullptr);
}

// A full page like the settings menus': 13 two-cell value items with captions in three
// columns, a wide item, More Items, OK and Cancel (17 items, 30 key cells).
// clang-format off
const MenuItem kPage[] = {
    {Value, ui::PROMPT_FILL,            2, KeyAt(0, 0), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_OUTLINE,         2, KeyAt(1, 0), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_COLOR_COVERAGE,  2, KeyAt(2, 0), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_TEXT_COLOR,      2, KeyAt(3, 0), 0, ui::PROMPT_OFF,        ui::PROMPT_ON},
    {Value, ui::PROMPT_BACKGROUND_COLOR,2, KeyAt(4, 0), 0, ui::PROMPT_OFF,        ui::PROMPT_ON},
    {Value, ui::PROMPT_FILL,            2, KeyAt(0, 3), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_OUTLINE,         2, KeyAt(1, 3), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_COLOR_COVERAGE,  2, KeyAt(2, 3), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_TEXT_COLOR,      2, KeyAt(3, 3), 0, ui::PROMPT_OFF,        ui::PROMPT_ON},
    {Value, ui::PROMPT_BACKGROUND_COLOR,2, KeyAt(4, 3), 0, ui::PROMPT_OFF,        ui::PROMPT_ON},
    {Plain, -1,                         1, KeyAt(0, 6), 11, ui::PROMPT_ADVANCED_COLORS},
    {Value, ui::PROMPT_FILL,            2, KeyAt(1, 6), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_OUTLINE,         2, KeyAt(2, 6), 0, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Value, ui::PROMPT_COLOR_COVERAGE,  2, KeyAt(3, 6), 0, ui::PROMPT_OFF,        ui::PROMPT_ON},
    {Plain, -1,                         1, KeyAt(4, 6), 0, ui::PROMPT_MORE_ITEMS},
    {OkPressedAtOnce, -1,               1, KeyAt(4, 8), 0, ui::PROMPT_OK},
    {Plain, -1,                         1, KeyAt(4, 7), 0, ui::PROMPT_CANCEL},
};
// clang-format on
const ui::MenuTab kPageTab{0, kPage};

void save(const std::string& path) {
    std::string error;
    if (!plat::screen().save_png(path, &error))
        fprintf(stderr, "screenshot %s: %s\n", path.c_str(), error.c_str());
    else
        printf("saved %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200;
    std::string shot_dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--shots" && i + 1 < argc)
            shot_dir = argv[++i];
        else
            rounds = std::max(1, atoi(argv[i]));
    }

    const fs::path root = fs::temp_directory_path() / ("tolvern_bench_menu_" + std::to_string(getpid()));
    fs::create_directories(root / "Storage Card" / "System");
    for (const auto& e : fs::directory_iterator(TOLVERN_IMAGE_FONT_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), root / "Storage Card" / "System" / e.path().filename(),
                      fs::copy_options::overwrite_existing);
    plat::set_device_root(root.string());
    frame::bReportingOff = 1;
    device::InstallToolkitHooks();   // the pump's idle work and key dispatch, as at start-up
    plat::clock_init(plat::ClockMode::Virtual);   // the program clock moves only when the program waits
    plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);

    ui::LoadFonts();
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.Locations, 1);
    frame::IntSettingSet(frame::status.AudPrompts, 0);
    frame::IntSettingSet(frame::status.AutoRepeat, 0);
    ui::DisplayInit();
    ui::ClearScreen(1);
    frame::bHalted = 0;
    frame::LogicThreadId = plat::current_thread_id();   // this thread runs the menus
    const int count = ui::MenuCount(kPage);

    // Opening the page: the whole run loop, its first input already waiting.
    {
        Stats s;
        for (int i = 0; i <= rounds; ++i) {
            auto t0 = Clock::now();
            ui::MenuRunLoop(&kPageTab, count, "SETTINGS MENU\r\nModify settings as needed", 0, 1, 0);
            if (i > 0) s.add(ms_since(t0));   // the first round warms the fonts and bitmaps
        }
        s.print("open a full menu page (17 items, run loop)");
    }
    // The drawing alone.
    {
        ui::MenuSetCurrent(&kPageTab, count);
        ui::MenuStateScope running(true);
        Stats s;
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            ui::MenuDrawAll(1);
            s.add(ms_since(t0));
            ui::InputFlush();
        }
        s.print("draw a full menu page (MenuDrawAll)");
        ui::EditorHide();
        ui::MenuSetMessageText("SETTINGS MENU", "Modify settings as needed");
        if (!shot_dir.empty()) {
            fs::create_directories(shot_dir);
            save(shot_dir + "/menu_page.png");
        }
        running.Restore();
        ui::EditorShow();
    }

    // The feedback menu: its page drawn, and "More Items" pressed (the option run as the loop runs
    // it), while the menu waits for input on its own thread.
    {
        plat::Event wake(false, false);
        frame::WakeEvent = &wake;
        plat::Thread logic;
        logic.start("logic", [] {
            frame::LogicThreadId = plat::current_thread_id();
            app::FeedbackMenu();
            return 0;
        });
        plat::clock_settle();
        const ui::MenuTab* table = ui::MenuCurrentTable();
        Stats draw, page;
        for (int i = 0; i <= rounds && table && ui::MenuItemCount() == 17; ++i) {
            auto t0 = Clock::now();
            ui::MenuDrawAll(1);
            if (i > 0) draw.add(ms_since(t0));
            const MenuItem& more = table->menu_ptr[14];
            t0 = Clock::now();
            more.opt_fn(ui::MENU_INCREASE, more.key, &more);   // to page 2
            if (i > 0) page.add(ms_since(t0));
            const MenuItem& back = ui::MenuCurrentTable()->menu_ptr[8];
            t0 = Clock::now();
            back.opt_fn(ui::MENU_INCREASE, back.key, &back);   // and back to page 1
            if (i > 0) page.add(ms_since(t0));
        }
        draw.print("feedback menu: draw its first page");
        page.print("feedback menu: More Items (page swapped and drawn)");
        if (!shot_dir.empty()) save(shot_dir + "/feedback.png");
        ui::PostKey(15);   // OK
        plat::clock_advance(100);
        logic.join();
        frame::WakeEvent = nullptr;
        frame::LogicThreadId = plat::current_thread_id();
    }

    // Message boxes over the page, open to restored screen.
    const std::string long_text =
        "The vocabulary on the card was made by a newer program. Saving it here may lose the "
        "pages and activities this program does not know. Do you want to save the vocabulary "
        "anyway and replace the copy on the card?";
    for (int large = 0; large < 2; ++large) {
        const char* text = large ? long_text.c_str() : "Do you want to save the changes?";
        Stats s;
        for (int i = 0; i <= rounds; ++i) {
            plat::msgbox_script_answer(plat::IDYES);
            auto t0 = Clock::now();
            const int answer = ui::message_box(ui::MB_YESNO, text);
            if (i > 0) s.add(ms_since(t0));
            if (answer != ui::MB_ANSWER_YES) {
                fprintf(stderr, "the box answered %d\n", answer);
                return 1;
            }
        }
        s.print(large ? "message box open and restore, large panel" : "message box open and restore, small panel");
    }
    if (!shot_dir.empty()) {
        // The boxes as they stand before they are answered: shown by a thread posing as the
        // logic thread, answered once the screenshot is taken.
        plat::Event wake(false, false);
        frame::WakeEvent = &wake;
        for (int large = 0; large < 2; ++large) {
            const char* text = large ? long_text.c_str() : "Do you want to save the changes?";
            plat::Thread logic;
            logic.start("logic", [text] {
                frame::LogicThreadId = plat::current_thread_id();
                ui::message_box(ui::MB_YESNO, text);
                return 0;
            });
            plat::clock_settle();
            save(shot_dir + (large ? "/box_large.png" : "/box_small.png"));
            ui::PostKey(1);
            plat::clock_advance(100);
            logic.join();
        }
        frame::WakeEvent = nullptr;
    }
    fs::remove_all(root);
    return 0;
}
