// Fuzz target over stored sequence sets. The first byte of an input cuts the rest into 1 to 4
// pieces; the pieces are read as one item stream, which must give only paths, slots, keys and
// activities within their bounds; then they are stored as a set of a small vocabulary (a
// sequence, a page key, an activity key) and loaded with its report, which must leave the
// database sound. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main()
// replays the files named on the command line (or every file of the folders named), which the
// corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"
#include "vocabfiles/seqsets.h"
#include "../vocab_root.h"

using namespace vocabfiles;

namespace {

constexpr int kSet = 7;

void Put(int area, std::vector<uint8_t> key, const std::string& message, const char* label = nullptr) {
    vocab::DbReplaceRecord(area, key.data(), static_cast<int>(key.size()),
                           {.message = message.data(), .messageLen = static_cast<int>(message.size()), .label = label});
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_scratch::VocabRoot("seqset");
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    vocab::DbInitMemory(1);
    vocab::LoadAreaKeys();
    vocab::CreatePageHeader(70, 1, "Animals", nullptr);
    vocab::RebuildPageNames();
    vocab::WriteNewActivityHeader("", "Farm", "", 1, 0, 9, vocab::NO_COLOR, -1);
    Put(vocab::SEQ_AREA, {17, 18}, "dog");
    Put(vocab::SEQ_AREA, {20}, "cat");
    Put(vocab::PAGE_AREA, {70 & 63, 70 >> 6, 0x23}, "horse");
    Put(vocab::ACT_AREA, {9, 0, 1, 2}, "cow");
    RavuAreaInit(1);
    RavuRebuild(nullptr);
    if (!AllocSequenceLists() || BuildSequenceLists(1) != 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    Setup();
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t parts = (data[0] & 3) + 1;
    std::vector<std::string> pieces;
    for (size_t i = 0; i < parts; ++i) pieces.push_back(rest.substr(rest.size() * i / parts, rest.size() * (i + 1) / parts - rest.size() * i / parts));

    const SeqSetStream s = ReadSeqSetStream(pieces);
    for (const auto& p : s.sequences)
        if (p.empty() || p.size() > static_cast<size_t>(SEQ_PATH_MAX)) abort();
    for (const auto& k : s.keys)
        if (k.empty() || k.size() > 5) abort();
    for (uint8_t b : s.slots)
        if (b < 1 || b > vocab::KEY_SLOTS) abort();
    if (s.activities.size() % 2) abort();

    // Stored and loaded with its report; pieces that do not fit a record are left out.
    int stored = 0;
    for (const std::string& piece : pieces) {
        if (piece.size() > static_cast<size_t>(vocab::DB_MAX_MESSAGE)) break;
        Put(vocab::SEQ_AREA, {SET_PIECE_KEY, kSet, 0, static_cast<uint8_t>(stored)}, piece);
        ++stored;
    }
    Put(vocab::SEQ_AREA, {SET_DIRECTORY_KEY, kSet, 0}, std::string(1, static_cast<char>(parts)), "Fuzz");
    seqSetFlags.SeqSetReportWanted = (data[0] & 4) != 0;
    int missing = 0;
    LoadSequenceSet(kSet, static_cast<int>(parts), &missing);
    seqSetFlags.SeqSetReportWanted = false;
    if (missing < 0 || missing > static_cast<int>(s.sequences.size())) abort();
    if (vocab::DbCheck() != 1) abort();
    for (int i = 0; i < static_cast<int>(parts); ++i) {
        const uint8_t key[4] = {SET_PIECE_KEY, kSet, 0, static_cast<uint8_t>(i)};
        vocab::DbDeleteRecord(vocab::SEQ_AREA, key, 4);
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
