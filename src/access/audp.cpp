// Auditory prompts: the text announced for the current scan position (the first of these that
// applies: nothing in a menu; the special elements of block scanning; the soft key pad's key;
// the prediction entry; the text area; the on-screen keyboard's key; a block's stored prompt
// or its row, column or block number; a single key's label or message), handed to the speech
// output's prompt voice. The scan waits for it: PromptDone restarts the step timer.
#include "audp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/trace.h"
#include "scan_state.h"

namespace access_methods {

PromptServices PromptHost;
std::atomic<int32_t> PromptSpeaking{0};

namespace {

using frame::status;

constexpr int kLongestPrompt = 253;   // the longest prompt
constexpr int kSpell = 2, kPage = 6;   // record areas: spellings, pages
constexpr uint8_t kLead = 0xA4, kLeadArg1 = 0xA5, kLeadArg2 = 0xA6;   // the element lead bytes
// The function codes the reduction of a message reads: the prompt marker (its text is the
// prompt), text only, speech only, text and speech, and the output marker (toggles skipping).
constexpr int kMarkerOfPrompt = 123, kTextMarker = 116, kSpeechMarker = 117, kTextSpeechMarker = 118,
              kOutputMarker = 120;
// The caret moves, spoken by direction.
constexpr int kCursorUp = 51, kCursorDown = 54;
constexpr const char* kCursorNames[] = {"up  ", "left ", "right ", "down "};
// Block prompt codes: a line or an area of a page; a line or an area in communication mode.
constexpr int kPageLine = 240, kPageArea = 241, kCommLine = '$', kCommArea = ',';
constexpr int kTextArea = 127;

// The text area and the layouts whose first row is the activity row.
bool activity_layout(int overlay) { return overlay == 1 || overlay == 5 || overlay == 6 || overlay == 7; }

// The prompt of a step is owed to the scan: PromptDone restarts the step timer only then.
bool prompt_owed = false;

// A touched key waiting for its prompt (under ProgramLock). The pen arrives on the window's
// thread, and the prompt reads what the logic thread owns (the page, the icon sequence, the
// vocabulary store): the touch only leaves the key here, and the logic thread's idle work
// composes and speaks its prompt.
struct TouchRequest {
    bool pending = false;
    int row = 0;
    int column = 0;
} touch_request;

const char* word(int which) {
    const char* w = PromptHost.word ? PromptHost.word(which) : nullptr;
    return w ? w : "";
}

void copy(char* out, int size, const char* text) {
    if (size <= 0) return;
    snprintf(out, static_cast<size_t>(size), "%s", text ? text : "");
}

// Turns the given characters into blanks.
void blank_out(char* text, const char* which) {
    for (char* p = text; *p; ++p)
        if (std::strchr(which, *p)) *p = ' ';
}

bool is_lead(uint8_t c) { return c == kLead || c == kLeadArg1 || c == kLeadArg2; }

// The bytes of the element at p (a function element) within the message's end, at least 1.
int element_length(const char* p, const char* end) {
    // Without the language engine's measure an element is its lead byte and code.
    int n = PromptHost.element_length ? PromptHost.element_length(p) : 2;
    if (n <= 0) n = 2;
    return static_cast<int>(std::min<std::ptrdiff_t>(n, end - p));
}

void trace_prompt(const char* text) {
    if (plat::trace_enabled()) plat::trace("prompt", "\"%s\"", plat::trace_quoted(text, {.hex_quotes = true}).c_str());
}

// Under ProgramLock: a prompt playing stops, and the second timer waits for the new one (the
// dwell of a chosen key counts from the prompt's end).
void begin_prompt(const char* text) {
    PromptSpeechStop();
    trace_prompt(text);
    Scan.prompt_second = Scan.second_timer >= 0 && frame::TimerRemaining(Scan.second_timer) > 0;
    if (Scan.prompt_second) frame::TimerStop(Scan.second_timer);
    prompt_owed = true;
}

// Outside ProgramLock: the speech queue may wait for room.
void speak(const char* text) {
    if (PromptHost.speak) PromptHost.speak(text);
    else PromptDone();
}

bool pattern_has_areas() {
    for (int i = 0; i < Scan.pattern_count && i < PATTERN_SLOTS; ++i) {
        const ScanElement& e = Scan.pattern[i];
        if (e.type == EL_BLOCK && e.rows > 1 && e.cols > 1) return true;
    }
    return false;
}

const ScanElement* current_element() {
    if (!bDoingBlockScan() || Scan.index < 0 || Scan.index >= Scan.count) return nullptr;
    return &Scan.list[Scan.index];
}

// A stored block prompt of the current page or of communication mode; false when none.
bool stored_block_prompt(int code, int location, char* out, int size) {
    if (!PromptHost.read_record) return false;
    char label[33];
    int n;
    if (status.SpCom != 2) {
        const int page = status.CrntPage;
        const uint8_t key[4] = {static_cast<uint8_t>(page & 0x3F), static_cast<uint8_t>((page >> 6) & 0xFF),
                                static_cast<uint8_t>(code), static_cast<uint8_t>(location)};
        n = PromptHost.read_record(kPage, key, 4, label, out, size);
    } else {
        const uint8_t key[2] = {static_cast<uint8_t>(code), static_cast<uint8_t>(location)};
        n = PromptHost.read_record(kSpell, key, 2, label, out, size);
    }
    return n > 0 && out[0] != 0;
}

// The number form of a block: "block N" for an area, else its column or row.
void numbered(const ScanElement& e, int code, char* out, int size) {
    if (code == kPageArea || code == kCommArea) snprintf(out, static_cast<size_t>(size), "%s %d", word(PW_BLOCK), Scan.index + 1);
    else if (status.ScanDirection != 0) snprintf(out, static_cast<size_t>(size), "%s %d", word(PW_COLUMN), e.col + 1);
    else snprintf(out, static_cast<size_t>(size), "%s %d", word(PW_ROW), e.row + 1);
}

void page_block(const ScanElement& e, char* out, int size) {
    const int location = e.row << 4 | e.col;
    if (status.VocabMasking && PromptHost.location_masked && PromptHost.location_masked(location)) {
        copy(out, size, word(PW_EMPTY));
        return;
    }
    const int code = BlockPromptCode();
    if (code == kPageLine && pattern_has_areas() && stored_block_prompt(kPageArea, location, out, size)) return;
    if (stored_block_prompt(code, location, out, size)) return;
    numbered(e, code, out, size);
}

void activity_text(const ActivityInfo& a, char* out, int size) {
    if (HasNonBlank(a.prompt)) copy(out, size, a.prompt);
    else if (a.name[0] && a.row > 0)
        snprintf(out, static_cast<size_t>(size), "%s %s, %s %d", word(PW_ACTIVITY), a.name, word(PW_ROW), a.row + 1);
    else if (a.name[0]) snprintf(out, static_cast<size_t>(size), "%s %s", word(PW_ACTIVITY), a.name);
    else copy(out, size, word(PW_ACTIVITY_ROW));
}

void comm_block(const ScanElement& e, char* out, int size) {
    if (Scan.at_key) {
        copy(out, size, word(PW_EMPTY));
        return;
    }
    if (e.row == 0 && e.col == 0 && e.rows == 1 && activity_layout(Scan.overlay) && ScanCurrentRow() == 0) {
        ActivityInfo a;
        if (PromptHost.activity && PromptHost.activity(&a)) {
            activity_text(a, out, size);
            return;
        }
        copy(out, size, word(PW_ACTIVITY_ROW));
        return;
    }
    int row = e.row;
    if (status.ScanDirection == 1 && row == 0 && activity_layout(Scan.overlay)) row = 1;
    const int location = row << 4 | e.col;
    const int code = BlockPromptCode();
    if (code == kCommLine && pattern_has_areas() && stored_block_prompt(kCommArea, location, out, size)) return;
    if (stored_block_prompt(code, location, out, size)) return;
    numbered(e, code, out, size);
}

// The label with KeyPrompts on, else the reduced message; "empty " without either.
void label_or_message(const char* label, const char* message, int length, char* out, int size) {
    if (status.KeyPrompts && HasNonBlank(label)) copy(out, size, label);
    else if (length > 0 && message[0]) ReduceMessagePrompt(message, length, out, size);
    else copy(out, size, word(PW_EMPTY));
}

// Returns false when the key is not to be prompted at all.
bool page_key(int place, char* out, int size) {
    if (status.VocabMasking && PromptHost.location_masked && PromptHost.location_masked(place)) {
        copy(out, size, word(PW_EMPTY));
        return true;
    }
    if (PromptHost.location_see_through && PromptHost.location_see_through(place)) return false;
    char label[33] = {}, message[kLongestPrompt + 3] = {};
    const int n = PromptHost.page_key ? PromptHost.page_key(place, label, message, sizeof message) : -1;
    if (n < 0) copy(out, size, word(PW_EMPTY));
    else label_or_message(label, message, std::min<int>(n, sizeof message - 1), out, size);
    return true;
}

// An icon name as spoken: 8 characters at most, "/", "_" and "-" as blanks, a run of digits
// apart from the letters.
void icon_prompt(const char* icon, char* out, int size) {
    char name[9];
    copy(name, sizeof name, icon);
    blank_out(name, "/_-");
    int n = 0;
    for (int i = 0; name[i] && n < size - 2; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (i > 0 && digit != (std::isdigit(static_cast<unsigned char>(name[i - 1])) != 0) && name[i] != ' ' &&
            name[i - 1] != ' ')
            out[n++] = ' ';
        out[n++] = name[i];
    }
    out[n] = 0;
}

bool comm_key(int place, char* out, int size) {
    if (activity_layout(Scan.overlay) && (place >> 4) == 0 && PromptHost.activity_key) {
        char label[33] = {}, message[kLongestPrompt + 3] = {};
        bool tool = false, is_activity = false;
        ActivityInfo a;
        const int n = PromptHost.activity_key(place, label, message, sizeof message, &tool, &is_activity, &a);
        if (is_activity) {
            copy(out, size, HasNonBlank(a.prompt) ? a.prompt : a.name);
            if (!out[0]) copy(out, size, word(PW_EMPTY));
        } else if (n < 0) {
            copy(out, size, word(PW_EMPTY));
        } else {
            label_or_message(label, message, std::min<int>(n, sizeof message - 1), out, size);
        }
        return true;
    }
    CommKeyInfo k;
    char contents[kLongestPrompt + 3] = {};
    if (!PromptHost.comm_key || !PromptHost.comm_key(place, &k, contents, sizeof contents) || !k.exists) {
        copy(out, size, word(PW_EMPTY));
        return true;
    }
    if (k.not_prompted) return false;
    if (k.masked) {
        copy(out, size, word(PW_EMPTY));
        return true;
    }
    const bool has_contents = contents[0] != 0;
    if (status.KeyPrompts && !has_contents) {
        icon_prompt(k.icon, out, size);
    } else if (status.KeyPrompts && HasNonBlank(k.label)) {
        copy(out, size, k.label);
    } else if (has_contents) {
        ReduceMessagePrompt(contents, static_cast<int>(strnlen(contents, sizeof contents)), out, size);
    } else if (PromptHost.sequence_preview && PromptHost.sequence_preview(place, out, size) && out[0]) {
    } else if (status.DoMidSeqCats && PromptHost.category_text && PromptHost.category_text(place, out, size) && out[0]) {
    } else {
        icon_prompt(k.icon, out, size);
    }
    return true;
}

// The prompt of the block strategies' special elements; false for other elements.
bool special_element(const ScanElement& e, char* out, int size) {
    switch (e.type) {
    case EL_PRED_ENTRY:
        if (!PromptHost.pred_word || !PromptHost.pred_word(e.col, out, size)) out[0] = 0;
        return true;
    case EL_PRED_LIST: copy(out, size, word(PW_WORD_LIST)); return true;
    case EL_USER_KEYS: copy(out, size, word(PW_USER_KEYS)); return true;
    case EL_USER_KEY: {
        char text[65] = {};
        if (e.col < 3 && PromptHost.user_key_text && PromptHost.user_key_text(e.col, text, sizeof text) &&
            HasNonBlank(text)) {
            blank_out(text, "-/()");
            copy(out, size, text);
        } else {
            copy(out, size, word(PW_EMPTY));
        }
        return true;
    }
    case EL_TEXT: copy(out, size, word(PW_SPEAK_DISPLAY)); return true;
    default: return false;
    }
}

void qwerty_key(int place, char* out, int size) {
    QwertyKeyInfo k;
    if (!PromptHost.qwerty_key || !PromptHost.qwerty_key(place, &k)) return;
    switch (k.kind) {
    case QwertyKeyInfo::FUNCTION: FunctionPromptName(k.code, out, size); break;
    case QwertyKeyInfo::BLANK: copy(out, size, word(PW_EMPTY)); break;
    case QwertyKeyInfo::CHARACTER: CharPromptName(k.shift_on && k.shifted ? k.shifted : k.ch, out, size); break;
    default: break;
    }
}

// Composes the prompt of the current position; false when nothing is to be said.
bool compose(char* out, int size) {
    out[0] = 0;
    if (ScanHost.menu_active && ScanHost.menu_active()) return false;
    const ScanElement* e = current_element();
    if (e && special_element(*e, out, size)) return true;
    const int row = ScanCurrentRow(), col = ScanCurrentCol();
    const int place = (row & 0xFF) << 4 | (col & 0xF);
    const bool qwerty = ScanHost.qwerty_shown && ScanHost.qwerty_shown();
    const bool block = e && !(e->type & ST_KEY);
    if (PromptHost.soft_keys_shown && PromptHost.soft_keys_shown()) {
        // The pad's keys sit at the start of the first four rows; a scan that still steps over
        // the grid's places beside them finds no key there.
        const bool pad_place = (place & 0xF) == 0 && place <= 0x30;
        const char* label = pad_place && PromptHost.soft_key_label ? PromptHost.soft_key_label(place) : nullptr;
        copy(out, size, label ? label : word(PW_EMPTY));
    } else if (ScanHost.pred_list_shown && ScanHost.pred_list_shown() && RowIs(ROW_PRED_LIST)) {
        char text[33] = {};
        if (PromptHost.pred_word && PromptHost.pred_word(Scan.crnt_col, text, sizeof text)) copy(out, size, text);
    } else if ((place == kTextArea || row == Scan.rows || col == Scan.cols) && !qwerty) {
        copy(out, size, word(PW_SPEAK_DISPLAY));
    } else if (qwerty) {
        qwerty_key(place, out, size);
    } else if (status.SpCom != 2 && block) {
        page_block(*e, out, size);
    } else if (status.SpCom == 2 && block) {
        if (status.SelTech != 0) comm_block(*e, out, size);
    } else if (status.SpCom != 2) {
        if (!page_key(place, out, size)) return false;
    } else {
        if (!comm_key(place, out, size)) return false;
    }
    // Nothing found at all: the key is announced as empty.
    if (!out[0]) copy(out, size, word(PW_EMPTY));
    return true;
}

}  // namespace

bool HasNonBlank(const char* text) {
    for (const char* p = text; p && *p; ++p)
        if (*p != ' ') return true;
    return false;
}

void CharPromptName(int ch, char* out, int size) {
    struct Name {
        int ch;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {13, "return "},           {27, "computer escape "},    {' ', "space "},
        {'!', "exclamation point "}, {'"', "quote "},            {'#', "number sign "},
        {'(', "left parenthesis "}, {')', "right parenthesis "}, {',', "comma "},
        {'.', "period "},          {':', "colon "},             {';', "semicolon "},
        {'?', "question mark "},   {'[', "left square bracket "}, {']', "right square bracket "},
        {'{', "left brace "},      {'}', "right brace "},
    };
    for (const Name& n : kNames)
        if (n.ch == ch) return copy(out, size, n.name);
    const char text[2] = {static_cast<char>(ch), 0};
    copy(out, size, text);
}

void FunctionPromptName(int code, char* out, int size) {
    if (code >= kCursorUp && code <= kCursorDown) return copy(out, size, kCursorNames[code - kCursorUp]);
    copy(out, size, PromptHost.function_name ? PromptHost.function_name(code) : "");
    blank_out(out, "/-");
}

void ReduceMessagePrompt(const char* message, int length, char* out, int size) {
    if (size <= 0) return;
    out[0] = 0;
    if (!message || length <= 0) return;
    // Work on a terminated copy: the measures of the elements stop at its end.
    char work[8192];
    const int n = std::min<int>(length, sizeof work - 1);
    std::memcpy(work, message, static_cast<size_t>(n));
    work[n] = 0;
    const int len = static_cast<int>(strnlen(work, static_cast<size_t>(n)));
    const char* end = work + len;
    const int room = std::min(size - 1, kLongestPrompt);
    int o = 0;
    // The text after a prompt marker is the prompt.
    for (const char* p = work; p < end; p += is_lead(static_cast<uint8_t>(*p)) ? element_length(p, end) : 1) {
        if (static_cast<uint8_t>(*p) == kLead && p + 1 < end && static_cast<uint8_t>(p[1]) == kMarkerOfPrompt) {
            for (const char* q = p + element_length(p, end); q < end && !is_lead(static_cast<uint8_t>(*q)) && o < room; ++q)
                out[o++] = *q;
            out[o] = 0;
            return;
        }
    }
    bool copying = true, plain_met = false;
    for (const char* p = work; p < end;) {
        const auto c = static_cast<uint8_t>(*p);
        if (!is_lead(c)) {
            plain_met = true;
            if (copying && o < room) out[o++] = *p;
            ++p;
            continue;
        }
        const int code = p + 1 < end ? static_cast<uint8_t>(p[1]) : 0;
        if (code == kTextMarker) copying = false;
        else if (code == kSpeechMarker || code == kTextSpeechMarker) copying = true;
        else if (code == kOutputMarker) copying = !copying;
        p += element_length(p, end);
    }
    out[o] = 0;
    if (o == 0 && !plain_met) {
        if (len < 3) FunctionPromptName(len > 1 ? static_cast<uint8_t>(work[1]) : 0, out, size);
        else copy(out, size, word(PW_MACRO));
    } else if (len == 1) {
        CharPromptName(static_cast<uint8_t>(work[0]), out, size);
    }
}

int BlockPromptCode() {
    if (!FRAME_CHECK(bDoingBlockScan())) return 0;
    const ScanElement* e = current_element();
    if (!e || (e->type & ST_KEY)) return 0;
    if (e->type != EL_BLOCK) {
        FRAME_CHECK(false);
        return 0;
    }
    const bool area = e->rows > 1 && e->cols > 1;
    if (status.SpCom != 2) return area ? kPageArea : kPageLine;
    return area ? kCommArea : kCommLine;
}

void AuditoryPrompt() {
    char text[kLongestPrompt + 3];
    {
        frame::ProgramLockGuard lock;
        if (!compose(text, sizeof text)) {
            prompt_owed = true;
            PromptDone();
            return;
        }
        begin_prompt(text);
    }
    speak(text);
}

void AuditoryPromptRequest(int row, int column) {
    frame::ProgramLockGuard lock;
    if (bDoingBlockScan()) return;
    touch_request = TouchRequest{true, row, column};
    if (frame::WakeEvent) frame::WakeEvent->set();
}

void AuditoryPromptRequestDrop() {
    frame::ProgramLockGuard lock;
    touch_request.pending = false;
}

namespace {

// The logic thread: the prompt of the key a touch left, begun over any prompt still playing.
bool touch_prompt() {
    char text[kLongestPrompt + 3];
    {
        frame::ProgramLockGuard lock;
        if (!touch_request.pending) return false;
        touch_request.pending = false;
        if (bDoingBlockScan()) return true;
        Scan.crnt_row = touch_request.row;
        Scan.crnt_col = touch_request.column;
        Scan.at_key = true;
        if (!compose(text, sizeof text)) return true;
        begin_prompt(text);
        prompt_owed = false;   // touch has no step to restart
    }
    speak(text);
    return true;
}

}  // namespace

void AuditoryPromptIdle() {
    if (touch_prompt()) return;
    {
        frame::ProgramLockGuard lock;
        if (!Scan.prompt_pending || PromptSpeaking.load() != 0) return;
        Scan.prompt_pending = false;
    }
    AuditoryPrompt();
}

void PromptSpeechStop() {
    prompt_owed = false;
    if (PromptSpeaking.load() != 0 && PromptHost.speech_stop) PromptHost.speech_stop();
}

void PromptStateChanged(int state, bool refused) {
    PromptSpeaking = state;
    if (refused) ScanTimerTick();
}

void PromptDone() {
    frame::ProgramLockGuard lock;
    plat::trace("prompt", "done");
    PromptSpeaking = 0;
    if (!prompt_owed || Scan.prompt_pending) return;
    prompt_owed = false;
    if (Scan.step_timer >= 0) frame::TimerRestart(Scan.step_timer);
    if (Scan.prompt_second && Scan.second_timer >= 0) frame::TimerRestart(Scan.second_timer);
    Scan.prompt_second = false;
}

}  // namespace access_methods
