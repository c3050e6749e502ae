// Vocabulary masks benchmark (run by hand), on device roots in temporary folders on this
// machine's disk (BENCH_DIR, default /var/tmp):
// - UpdateVocabMasks with the icon shading build on the default image's user area 1, masking
//   switched on, after "mask all" and two words unmasked (target under 1 s);
// - SetAllMasks masking and unmasking an area of 20,000 key records (target under 300 ms);
// - ApplyWordList (without its dialogs) of a list of 5,000 words over an area of 20,000 two-icon
//   sequences: 4,000 of the area's words, written in capitals, and 1,000 words it does not have
//   (target under 500 ms);
// - a key toggled on the masking-on-the-fly screen to its redrawn look, on the default image's
//   page 4 (a page key) and in the icon view (an icon key), from the press to the screen
//   waiting for input again (target under 20 ms).
//   bench_masks [ROUNDS]     (default 5)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "language/sequicon.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "root.h"
#include "stats.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "vocab/corekeys.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"
#include "vocabfiles/wordlists.h"

using namespace vocabfiles;

namespace {

std::string BenchWord(int i) {
    std::string w;
    for (int n = i + 1; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
    return w + "x";
}

// 20,000 records: 12,000 two-icon sequences and 8,000 page keys on 200 pages.
int FillArea() {
    int n = 0;
    for (int a = 0; a < 120; ++a)
        for (int b = 0; b < 100; ++b) {
            const uint8_t key[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            const std::string m = BenchWord(n);
            if (vocab::DbWriteRecord(vocab::SEQ_AREA, key, 2, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) == 1) ++n;
        }
    for (int p = 0; p < 200; ++p) {
        const int page = 10 + p;
        for (int l = 0; l < 40; ++l) {
            const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>((l / 8) << 4 | l % 8)};
            const std::string m = BenchWord(n);
            if (vocab::DbWriteRecord(vocab::PAGE_AREA, key, 3, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) == 1) ++n;
        }
    }
    return n;
}

// The masking screen run once with presses of a grid slot: a second thread waits until the
// screen waits for input, presses and releases the key and takes the time until the screen
// waits again (the press taken, the key toggled, the view redrawn, one round of idle work); at
// the end it sends the text area's code that leaves the screen.
void RunMaskingScreen(int slot, int presses, bench::Stats* stats) {
    language::SeqReset(0, 0, 0);
    std::thread feeder([=] {
        auto waiting = [] {
            while (!ui::LogicWaitingForInput.load()) std::this_thread::yield();
        };
        for (int i = 0; i < presses; ++i) {
            waiting();
            const auto t0 = bench::Clock::now();
            ui::InputQueuePut(slot, 1);
            ui::InputQueuePut(slot | ui::KEY_RELEASE, 1);
            while (ui::InputPending() > 0) std::this_thread::yield();
            waiting();
            stats->add(bench::ms_since(t0));
        }
        waiting();
        ui::InputQueuePut(vocab::TEXT_AREA_CODE, 1);
    });
    MaskingScreen();
    feeder.join();
}

// view() sets the view up before every run, as leaving the screen may change it.
void BenchToggle(const char* what, int slot, int rounds, void (*view)()) {
    bench::Stats toggle;
    for (int r = 0; r < rounds; ++r) {
        view();
        RunMaskingScreen(slot, 2, &toggle);
    }
    toggle.print(what);
}

void PageView() {
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.CrntPage, 4);
}
void IconView() { frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE); }

// 20,000 two-icon sequences, each saying a word of its own.
int FillSequences() {
    int n = 0;
    for (int a = 0; a < 144 && n < 20000; ++a)
        for (int b = 0; b < 144 && n < 20000; ++b) {
            const uint8_t key[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            const std::string m = BenchWord(n);
            if (vocab::DbWriteRecord(vocab::SEQ_AREA, key, 2, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) != 1) return n;
            ++n;
        }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    frame::bReportingOff = 1;
    device::InstallToolkitHooks();   // the pump's idle work and key dispatch, as at start-up
    frame::bHalted = 0;
    vocab::DbMessageSink = [](const char*) {};

    const std::string image_root = bench::image_device_root("masks-image");
    if (image_root.empty()) return 1;
    frame::LoadGlobals(frame::Globals);
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    vocab::DbInitMemory(1);
    vocab::LoadVocabularyFolder(nullptr, 0);
    vocab::RebuildPageNames();
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    if (!UpdateVocabMasks(0)) return 1;
    SetAllMasks(1);
    UnmaskEntry(0);
    UnmaskEntry(0);
    bench::Stats update;
    for (int r = 0; r < rounds; ++r) {
        vocab::DbDirty[vocab::DIRTY_SEQ_MASKS] = true;   // as after a change: lists and shading built again
        const auto t0 = bench::Clock::now();
        UpdateVocabMasks(1);
        update.add(bench::ms_since(t0));
    }
    printf("default vocabulary: %d entries, %d unmasked\n", int(SeqLists.count), int(SeqLists.unmaskedCount));
    update.print("UpdateVocabMasks with the shading build");

    // The masking screen on the default image, drawn into the frame buffer.
    plat::clock_init(plat::ClockMode::Virtual);
    if (getenv("BENCH_TRACE")) plat::trace_open(getenv("BENCH_TRACE"));
    ui::LoadFonts();
    ui::DisplayInit();
    ui::ClearScreen(1);
    BenchToggle("page key toggled and redrawn (page 4)", 0x10, rounds, PageView);
    // The second press of "hello" completes a sequence, which is toggled.
    BenchToggle("icon key pressed and redrawn (icon view)", 0x12, rounds, IconView);
    ui::DisplayFreeAll();
    ui::FreeFonts();
    FreeSequenceLists();
    std::filesystem::remove_all(image_root);

    const std::string root = bench::fresh_device_root("masks");
    if (root.empty()) return 1;
    vocab::DbInitMemory(1);
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    vocab::LoadAreaKeys();
    const int records = FillArea();
    RavuRebuild(nullptr, false);
    AllocSequenceLists();
    BuildSequenceLists(1);
    bench::Stats all, none;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = bench::Clock::now();
        SetAllMasks(1);
        all.add(bench::ms_since(t0));
        t0 = bench::Clock::now();
        SetAllMasks(0);
        none.add(bench::ms_since(t0));
    }
    printf("large area: %d key records, %d entries\n", records, int(SeqLists.count));
    all.print("SetAllMasks(1), 20,000 records");
    none.print("SetAllMasks(0), 20,000 records");

    FreeSequenceLists();

    // A Word List over 20,000 entries: every fifth word of the area in capitals (the list matches
    // without regard to case), then words no record says.
    vocab::DbClearArea(vocab::SEQ_AREA);
    vocab::DbClearArea(vocab::PAGE_AREA);
    const int sequences = FillSequences();
    RavuRebuild(nullptr, false);
    AllocSequenceLists();
    BuildSequenceLists(1);
    std::string list;
    for (int i = 0; i < 4000; ++i) {
        std::string w = BenchWord(i * 5);
        for (char& c : w) c = static_cast<char>(c - 'a' + 'A');
        list += w + "\r\n";
    }
    for (int i = 0; i < 1000; ++i) list += BenchWord(i) + "q\r\n";   // the area's words end in x
    plat::create_directory("\\Storage Card\\WordLists");
    if (!plat::write_file_atomic(std::string(WORD_LIST_FOLDER) + "Bench.txt", list)) return 1;
    bench::Stats apply;
    WordListApply result;
    for (int r = 0; r < rounds; ++r) {
        SetAllMasks(0);
        const auto t0 = bench::Clock::now();
        if (!ApplyWordListNamed("Bench", 0, &result)) return 1;
        apply.add(bench::ms_since(t0));
    }
    printf("word list: %d sequences, %d entries; %d lines, %d entries unmasked, %zu words rejected\n", sequences,
           int(SeqLists.count), result.lines, result.unmasked, result.rejected.size());
    apply.print("ApplyWordList, 5,000 words over 20,000 entries");
    FreeSequenceLists();
    std::filesystem::remove_all(root);
    return 0;
}
