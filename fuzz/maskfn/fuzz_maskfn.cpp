// Fuzz target over the masks' function-only test and the link a message names. The input's
// first byte is the length of a function list (any bytes, cut at a zero byte), the rest a
// message of any bytes (cut at its first zero byte). The function-only test must give 0 or 1
// with the given list and with the stored one, a message of one listed function must count,
// and the link found must be the vocabulary's page 70 "Animals", activity 5 "Pets" or none;
// the parser's state is the same afterwards. Built with libFuzzer under clang
// (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the command line (or every
// file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/VocMask.h"
#include "../vocab_root.h"

using namespace vocabfiles;

namespace {

constexpr int kMaskPage = 70;
constexpr int kMaskActivity = 5;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_scratch::VocabRoot("maskfn");
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    frame::SettingsReset(frame::status);
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    vocab::DbInitMemory(1);
    vocab::LoadAreaKeys();
    if (!vocab::CreatePageHeader(kMaskPage, 1, "Animals", nullptr)) abort();
    vocab::RebuildPageNames();
    if (vocab::WriteActivityHeader(kMaskActivity, 1, 0, 1, "", "Pets", "", 0xFFFFFF) != 1) abort();
    EnsureMaskedFunctionList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8400) return 0;
    Setup();
    const size_t listLen = data[0] < size - 1 ? data[0] : size - 1;
    const std::string list(reinterpret_cast<const char*>(data + 1), listLen);
    const std::string message(reinterpret_cast<const char*>(data + 1 + listLen), size - 1 - listLen);
    language::msgParser.CurrentCode = 77;
    language::msgParser.CurrentChar = 0;
    const int given = IsFunctionOnlyMessage(message.c_str(), list.c_str());
    const int stored = IsFunctionOnlyMessage(message.c_str(), nullptr);
    if ((given != 0 && given != 1) || (stored != 0 && stored != 1)) abort();
    if (message.empty() && (given || stored)) abort();
    int activity = -2, page = -2;
    const int linked = MessageLinkTarget(message.c_str(), &activity, &page);
    if (activity != -1 && activity != kMaskActivity) abort();
    if (page != -1 && page != kMaskPage) abort();
    if (linked != (activity >= 0 || page >= 0 ? 1 : 0)) abort();
    if (language::msgParser.CurrentCode != 77) abort();   // the parser's state is put back
    // A message of one listed function counts for the list holding it.
    const uint8_t first = list.empty() ? 0 : static_cast<uint8_t>(list[0]);
    if (first >= 32 && first < 128 && first != FN_SPEECH_MARKER && first != FN_OUTPUT_MARKER && first != FN_PROMPT_MARKER) {
        const char one[3] = {static_cast<char>(0xA4), list[0], 0};
        if (IsFunctionOnlyMessage(one, list.c_str()) != 1) abort();
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
