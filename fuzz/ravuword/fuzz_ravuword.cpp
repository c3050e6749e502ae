// Fuzz target over the word a stored message speaks: the input is a message of any bytes (cut
// at its first zero byte, as messages are texts). Its word, taken as the index's rebuild takes
// it, must be 0 to 32 characters of lower case without '[' (a word cut at 32 ends in 0x85), its
// links an existing page or activity or none, and the text a key without a label shows for it
// at most 32 characters, as the display text of the masking lists. A vocabulary with page 70 "Animals" and activity 5 "Pets" lets the
// links resolve. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main()
// replays the files named on the command line (or every file of the folders named), which the
// corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/ravu_build.h"
#include "vocabfiles/seqlists.h"
#include "../vocab_root.h"

using namespace vocabfiles;

namespace {

constexpr int kFuzzPage = 70;
constexpr int kFuzzActivity = 5;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_scratch::VocabRoot("ravuword");
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    frame::SettingsReset(frame::status);
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    vocab::DbInitMemory(1);
    vocab::LoadAreaKeys();
    if (!vocab::CreatePageHeader(kFuzzPage, 1, "Animals", nullptr)) abort();
    vocab::RebuildPageNames();
    if (vocab::WriteActivityHeader(kFuzzActivity, 1, 0, 1, "", "Pets", "", 0xFFFFFF) != 1) abort();
}

bool LinkSound(int link, int expected) { return link == -1 || link == expected; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    Setup();
    const std::string message(reinterpret_cast<const char*>(data), size);
    const char* text = message.c_str();
    char word[vocab::WORD_SIZE + 8];
    memset(word, 0x5A, sizeof word);
    int activity = -2, page = -2;
    const int n = ExtractMessageWord(text, word, &activity, &page);
    if (n < 0 || n > RZ_MAX_WORD || static_cast<int>(strnlen(word, sizeof word)) != n) abort();
    if (static_cast<uint8_t>(word[vocab::WORD_SIZE]) != 0x5A) abort();   // nothing past the word's buffer
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(word[i]);
        if (c == '[') abort();
        if (n == RZ_MAX_WORD && i == n - 1 && c == 0x85) continue;
        if (frame::tolower(c) != c) abort();
    }
    if (!LinkSound(page, kFuzzPage) || !LinkSound(activity, kFuzzActivity)) abort();
    char label[RZ_MAX_WORD + 1 + 8];
    memset(label, 0x5A, sizeof label);
    const int shown = RavuKeyLabelText(text, label);
    if (shown < 0 || shown > RZ_MAX_WORD || static_cast<int>(strnlen(label, sizeof label)) != shown) abort();
    if (static_cast<uint8_t>(label[RZ_MAX_WORD + 1]) != 0x5A) abort();
    // The display text the masking lists show: within its room, ended, nothing written past it.
    char shown_text[RZ_MAX_WORD + 1 + 8];
    memset(shown_text, 0x5A, sizeof shown_text);
    const int t = VocabMessageText(text, shown_text, RZ_MAX_WORD);
    if (t < 0 || t > RZ_MAX_WORD || static_cast<int>(strnlen(shown_text, sizeof shown_text)) != t) abort();
    if (static_cast<uint8_t>(shown_text[RZ_MAX_WORD + 1]) != 0x5A) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
