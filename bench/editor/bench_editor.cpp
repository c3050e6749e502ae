// Editor benchmark.
//
//   bench_editor [ROUNDS]
//
// Measures, in wall-clock time on this machine:
//  - one character typed into a full message window, as the logic loop adds it: the insertion
//    (with the trimming of leading lines whenever the window passes its limit), the re-wrap and
//    the repaint of the changed rows; at the end of the text, and at its start (every line
//    below re-wraps);
//  - re-wrapping a full notebook (1,000,000 characters of words and paragraphs) from its start.
// The device root is a temporary copy of the default device image.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/fonts.h"

using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

// Words and sentences, a paragraph break every 12 sentences, until the text has length characters.
std::string prose(size_t length) {
    static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog",
                                        "and", "then", "rests", "in", "warm", "afternoon", "sun"};
    std::string s;
    for (int i = 0; s.size() < length; ++i) {
        s += words[i % 16];
        s += i % 9 == 8 ? ". " : " ";
        if (i % 108 == 107) s += "\r\n";
    }
    s.resize(length);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;

    const std::string root = bench::image_device_root("editor");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    ui::LoadFonts();
    ui::DisplayInit();
    ui::ClearScreen(1);
    ui::EditorsCreate();
    ui::Editor* ws = ui::edState.workspace;

    // Typing at the end of a full message window: every few characters it passes 2000 and drops
    // its leading lines.
    for (bool at_start : {false, true}) {
        ui::EditorClear(ws);
        const std::string text = prose(1999);
        ui::EditorAddText(ws, text.c_str());
        Stats s;
        for (int i = 0; i < rounds; ++i) {
            if (at_start) ui::EditorSetSelection(ws, 0, 0);
            const char c = "abcdefghij "[i % 11];
            ui::EditorNewUndoStep(ws);
            auto t0 = Clock::now();
            ui::EditorAddTextN(ws, &c, 1);
            s.add(ms_since(t0));
        }
        s.print(at_start ? "a character typed at the start, full window" : "a character typed at the end, full window");
    }

    // Re-wrapping a full notebook.
    {
        ui::Editor* nb = ui::edState.notebook;
        const std::string text = prose(ui::NOTEBOOK_MAX_LEN);
        memcpy(nb->m_pText, text.data(), text.size());
        nb->m_pText[text.size()] = 0;
        ui::EditorTextChanged(nb);
        printf("notebook: %d characters, %d display lines\n", nb->m_iTextLen, nb->m_iLines);
        Stats s;
        for (int i = 0; i < std::max(1, rounds / 100); ++i) {
            nb->m_iLines = 1;
            auto t0 = Clock::now();
            ui::EditorWrapLines(nb, 0);
            s.add(ms_since(t0));
        }
        s.print("re-wrap of a full notebook");
    }

    ui::EditorsFree();
    ui::DisplayFreeAll();
    ui::FreeFonts();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
