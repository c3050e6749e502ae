// Notebooks, timed on a copy of the default device image:
//  - opening a notebook of 1,000,000 characters of words and paragraphs into the notebook
//    editor (the backup check, reading the file, loading and wrapping the text, the info file);
//    target under 100 ms;
//  - the autosave tick's copy on the logic thread (the change check over the whole text, the
//    info backup and the copy handed to the writer thread); target under 5 ms. The writer is
//    waited for between rounds, outside the time taken, and one character changes each round
//    so that every tick copies.
// Run by hand: build/bench/notebook/bench_notebook [ROUNDS].
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/notebook.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "root.h"
#include "stats.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/fonts.h"

namespace {

// Words and sentences, a paragraph break every 12 sentences, until the text has length characters.
std::string Prose(size_t length) {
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
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const std::string root = bench::image_device_root("notebook");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    ui::LoadFonts();
    ui::DisplayInit();
    ui::ClearScreen(1);
    ui::EditorsCreate();
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    plat::create_directory("\\Storage Card\\Notebooks");
    plat::create_directory(apps::NotebookFolder(1));
    plat::create_directory(apps::NotebookFolder(1) + "Info");
    const std::string text = Prose(apps::NOTEBOOK_TEXT_MAX);
    if (!plat::write_file_atomic(apps::NotebookPath("Big", 1, false), text)) {
        std::fprintf(stderr, "the notebook cannot be written\n");
        return 1;
    }

    bench::Stats open;
    for (int i = 0; i < rounds; ++i) {
        frame::StringSettingSet(frame::status.CrntNotebook, "");
        const auto t0 = bench::Clock::now();
        const int ok = apps::NotebookOpen("Big", 1);
        open.add(bench::ms_since(t0));
        if (!ok || ui::edState.notebook->m_iTextLen != apps::NOTEBOOK_TEXT_MAX) {
            std::fprintf(stderr, "the notebook did not open whole (%d characters)\n", ui::edState.notebook->m_iTextLen);
            return 1;
        }
    }
    std::printf("notebook: %d characters, %d display lines\n", ui::edState.notebook->m_iTextLen, ui::edState.notebook->m_iLines);
    open.print("opening a 1,000,000-character notebook (target < 100 ms)");

    bench::Stats copy;
    for (int i = 0; i < rounds * 5; ++i) {
        ui::edState.notebook->m_pText[1000 + i] = static_cast<char>('A' + i % 26);
        const auto t0 = bench::Clock::now();
        const int copied = apps::NotebookAutosaveNow();
        copy.add(bench::ms_since(t0));
        if (!copied) {
            std::fprintf(stderr, "the autosave made no copy\n");
            return 1;
        }
        apps::NotebookAutosaveDrain();
    }
    copy.print("the autosave tick's copy (target < 5 ms)");

    apps::NotebookStopAutosave();
    frame::StringSettingSet(frame::status.CrntNotebook, "");
    ui::EditorsFree();
    ui::DisplayFreeAll();
    ui::FreeFonts();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
