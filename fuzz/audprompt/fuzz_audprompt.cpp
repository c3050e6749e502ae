// Fuzz target over the auditory prompts. The input stands for what an imported vocabulary
// brings to them: its first bytes choose the settings, the scan position (element type, place,
// span, layout, the strategy) and how long the function elements measure; the rest is split
// into the stored texts the prompts read (a block prompt, a page key's message and label, a
// communication key's contents, label and icon, the sequence preview, the category text, the
// activity's prompt and name, a user key's definition, a prediction word, a soft key label),
// each of any bytes. The prompt composed must end inside its buffer and hold at most 255
// characters, one prompt spoken per request; the message reduction must keep to every output
// size from 1 up. Built with libFuzzer under clang (TOLVERN_LIBFUZZER); otherwise a main()
// replays the files named on the command line, which the corpus test uses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

#include "access/audp.h"
#include "access/scan.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"

using namespace access_methods;

namespace {

enum Part { BLOCK, PAGE_MESSAGE, PAGE_LABEL, CONTENTS, LABEL, ICON, PREVIEW, CATEGORY, ACT_PROMPT, ACT_NAME, UDK, WORD,
            SOFT, PARTS };
std::vector<std::string> g_part(PARTS);
int g_element_length = 2;   // what the element measure answers; <= -1000: by the lead byte
int g_spoken = 0;
uint8_t g_flags = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_audprompt: %s\n", what);
    abort();
}

// A stored message copied as the record readers copy it: every byte up to size - 1, then a
// terminator; the whole length is returned (it may be more than what fitted).
int Message(const std::string& text, char* out, int size) {
    if (size <= 0) return static_cast<int>(text.size());
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int>(text.size());
}

// A text handed over NUL-terminated, cut to size.
bool Text(const std::string& text, char* out, int size) {
    if (size <= 0) return false;
    snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
    return !text.empty();
}

void InstallHooks() {
    PromptHost = PromptServices{};
    PromptHost.speak = [](const char* text) {
        Check(strlen(text) <= 255, "a prompt longer than its buffer");
        ++g_spoken;
    };
    PromptHost.word = [](int w) -> const char* {
        static const char* words[PROMPT_WORDS] = {"Activity Row", "empty ", "macro ", "speak display ", "row",
                                                  "column", "block", "word list", "user keys", "Activity"};
        return w >= 0 && w < PROMPT_WORDS ? words[w] : "";
    };
    PromptHost.function_name = [](int code) -> const char* { return code & 1 ? "SOME-FUNCTION/NAME" : ""; };
    PromptHost.element_length = [](const char* p) {
        if (g_element_length > -1000) return g_element_length;
        const auto c = static_cast<uint8_t>(*p);
        return c == 0xA6 ? 4 : c == 0xA5 ? 3 : 2;
    };
    PromptHost.soft_keys_shown = [] { return (g_flags & 0x80) != 0; };
    PromptHost.soft_key_label = [](int) -> const char* { return g_part[SOFT].c_str(); };
    PromptHost.qwerty_key = [](int place, QwertyKeyInfo* out) {
        *out = {};
        out->kind = static_cast<QwertyKeyInfo::Kind>(place & 3);
        out->code = place;
        out->ch = static_cast<uint8_t>(g_part[SOFT].empty() ? 'a' : g_part[SOFT][0]);
        out->shifted = place >> 2;
        out->shift_on = (place & 4) != 0;
        return true;
    };
    PromptHost.user_key_text = [](int, char* out, int size) { return Text(g_part[UDK], out, size); };
    PromptHost.pred_word = [](int, char* out, int size) { return Text(g_part[WORD], out, size); };
    PromptHost.read_record = [](int, const uint8_t*, int, char* label, char* message, int size) {
        if (g_part[BLOCK].empty()) return -1;
        if (label) Text(g_part[LABEL], label, 33);
        return Message(g_part[BLOCK], message, size);
    };
    PromptHost.page_key = [](int, char* label, char* message, int size) {
        if (g_part[PAGE_MESSAGE].empty() && g_part[PAGE_LABEL].empty()) return -1;
        Text(g_part[PAGE_LABEL], label, 33);
        return Message(g_part[PAGE_MESSAGE], message, size);
    };
    PromptHost.location_masked = [](int) { return (g_flags & 0x40) != 0; };
    PromptHost.location_see_through = [](int location) { return location == 0x7F; };
    PromptHost.comm_key = [](int place, CommKeyInfo* out, char* contents, int size) {
        *out = {};
        out->exists = place != 0x7E;
        out->not_prompted = place == 0x7D;
        out->masked = (g_flags & 0x40) != 0;
        Text(g_part[LABEL], out->label, sizeof out->label);
        Text(g_part[ICON], out->icon, sizeof out->icon);
        Message(g_part[CONTENTS], contents, size);
        return true;
    };
    PromptHost.sequence_preview = [](int, char* out, int size) { return Text(g_part[PREVIEW], out, size); };
    PromptHost.category_text = [](int, char* out, int size) { return Text(g_part[CATEGORY], out, size); };
    PromptHost.activity = [](ActivityInfo* out) {
        *out = {};
        Text(g_part[ACT_PROMPT], out->prompt, sizeof out->prompt);
        Text(g_part[ACT_NAME], out->name, sizeof out->name);
        out->row = static_cast<int>(g_part[ACT_NAME].size() % 3);
        return true;
    };
    PromptHost.activity_key = [](int place, char* label, char* message, int size, bool* tool, bool* activity_key,
                                 ActivityInfo* info) {
        *tool = (place & 1) != 0;
        *activity_key = (place & 2) != 0;
        *info = {};
        Text(g_part[ACT_PROMPT], info->prompt, sizeof info->prompt);
        Text(g_part[ACT_NAME], info->name, sizeof info->name);
        Text(g_part[LABEL], label, 33);
        if (g_part[PAGE_MESSAGE].empty()) return -1;
        return Message(g_part[PAGE_MESSAGE], message, size);
    };
}

// The reduction of one text into every output size, each followed by guard bytes.
void ReduceEverySize(const std::string& message) {
    char out[300];
    for (int size = 1; size <= 260; size += size < 16 ? 1 : 61) {
        memset(out, 0x5A, sizeof out);
        ReduceMessagePrompt(message.data(), static_cast<int>(message.size()), out, size);
        Check(memchr(out, 0, static_cast<size_t>(size)) != nullptr, "a reduced prompt without its terminator");
        for (int i = size; i < static_cast<int>(sizeof out); ++i) Check(out[i] == 0x5A, "a write past the prompt's size");
    }
    for (int size = 1; size <= 4; ++size) {
        memset(out, 0x5A, sizeof out);
        CharPromptName(message.empty() ? 0 : static_cast<uint8_t>(message[0]), out, size);
        FunctionPromptName(static_cast<int>(message.size()) % 300 - 20, out, size);
        for (int i = size; i < static_cast<int>(sizeof out); ++i) Check(out[i] == 0x5A, "a name past its size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    if (size < 8) return 0;
    using frame::status;
    SettingsReset(status);
    const uint8_t settings = data[0];
    IntSettingSet(status.SpCom, settings & 1 ? 2 : 0);
    IntSettingSet(status.KeyPrompts, (settings >> 1) & 1);
    IntSettingSet(status.VocabMasking, (settings >> 2) & 1);
    IntSettingSet(status.DoMidSeqCats, (settings >> 3) & 1);
    IntSettingSet(status.ScanDirection, (settings >> 4) % 3);
    g_flags = data[1];
    static constexpr uint8_t kTypes[] = {EL_BLOCK, EL_PRED_LIST, EL_USER_KEYS, EL_KEY, EL_KEY_BLOCK,
                                         EL_PRED_ENTRY, EL_USER_KEY, EL_TEXT};
    const uint8_t type = data[1] & 0x20 ? data[2] : kTypes[data[2] % std::size(kTypes)];
    const ScanElement element{static_cast<uint8_t>(data[3] >> 4), static_cast<uint8_t>(data[3] & 15),
                              static_cast<uint8_t>(data[4] >> 4), static_cast<uint8_t>(data[4] & 15), type};
    const int overlay = 1 + data[5] % 7;
    g_element_length = data[6] == 0xFF ? -1000 : static_cast<int8_t>(data[6]) * (data[7] & 0x80 ? 40 : 1);

    // The rest: PARTS texts of about equal length, the first ones a byte longer.
    const uint8_t* rest = data + 8;
    const size_t n = size - 8;
    size_t at = 0;
    for (int i = 0; i < PARTS; ++i) {
        const size_t len = n / PARTS + (static_cast<size_t>(i) < n % PARTS ? 1 : 0);
        g_part[i].assign(reinterpret_cast<const char*>(rest + at), len);
        at += len;
    }

    ScanHost = ScanServices{};
    ScanHost.qwerty_shown = [] { return (g_flags & 0x10) != 0; };
    ScanHost.pred_list_shown = [] { return (g_flags & 0x08) != 0; };
    InstallHooks();
    Scan = ScanStateData{};
    Scan.overlay = overlay;
    Scan.rows = 5 + (data[5] >> 6);
    Scan.cols = 9;
    Scan.pattern[0] = element;
    Scan.pattern[1] = {1, 0, 2, 2, EL_BLOCK};   // an area in the pattern: area prompts are tried
    Scan.pattern_count = data[7] & 1 ? 2 : 1;
    Scan.list = Scan.pattern;
    Scan.count = Scan.pattern_count;
    Scan.index = 0;
    Scan.at_key = (data[7] & 2) != 0;
    Scan.crnt_row = data[3] >> 4;
    Scan.crnt_col = data[3] & 15;
    ScanStrategy = &ScanRows[data[7] & 4 ? ROW_DIRECTED : data[7] & 8 ? ROW_PRED_LIST : ROW_ONE_SWITCH];

    g_spoken = 0;
    PromptSpeaking = 0;
    AuditoryPrompt();
    Check(g_spoken <= 1, "more than one prompt for one position");
    if (!bDoingBlockScan()) {
        g_spoken = 0;
        AuditoryPromptRequest(data[3] >> 4, data[3] & 15);
        Check(g_spoken <= 1, "more than one prompt for one touch");
    }
    for (int i : {BLOCK, PAGE_MESSAGE, CONTENTS}) ReduceEverySize(g_part[i]);

    ScanStrategy = nullptr;
    ScanHost = ScanServices{};
    PromptHost = PromptServices{};
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
