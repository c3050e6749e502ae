// Abbreviation expansion (abbrev.h): the typed word replaced by its expansion, and the menu that
// keeps the user's abbreviations.
#include "abbrev.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "device/io.h"
#include "device/output.h"
#include "device/tones.h"
#include "function.h"
#include "getnext.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/review.h"
#include "ui/texts.h"
#include "ui/Editor.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/record_parts.h"
#include "vocab/store.h"
#include "vocab/textentry.h"

namespace language {

AbbrevState Abbrev;

namespace {

constexpr uint8_t kNoBreakSpace = 160;

// A character that may follow the word and end it: a separator or punctuation.
bool EndsAbbrev(uint8_t c) { return (FunctionAttr[c] & (FA_SEPARATOR | FA_PUNCT)) != 0; }

// The record key of an upper-case abbreviation of n characters (key holds n + 1 bytes).
int AbbrevKey(const char* word, int n, uint8_t* key) {
    key[0] = AE_KEY_BYTE;
    memcpy(key + 1, word, static_cast<size_t>(n));
    return n + 1;
}

// Erases what the computer received of the word and its terminating character: the SerialDel
// text once per character, when output goes to the computer at once.
void EraseOnHost(int characters) {
    using frame::status;
    if (!status.Output || status.DelayedOutput) return;
    const char* del = status.SerialDel;
    const int n = static_cast<int>(strnlen(del, 64));
    if (n == 0 || characters <= 0 || static_cast<long>(n) * characters >= AE_SERIAL_LIMIT) return;
    std::string run;
    for (int i = 0; i < characters; ++i) run.append(del, static_cast<size_t>(n));
    device::OutputToHost(run.data(), static_cast<int>(run.size()));
}

}  // namespace

// The alphabets of word prediction hold the apostrophe and the hyphen too; an abbreviation is
// letters and digits only, so a hyphenated word is never taken for one.
bool IsAbbrevChar(uint8_t c) { return (c >= '0' && c <= '9') || (c != '\'' && c != '-' && get_wfc(c, 1) >= 0); }

int AbbrevCandidate(const char* text, int caret, int* start, char* word) {
    if (!text || caret <= 0) return 0;
    const int from = std::max(0, caret - AE_WINDOW);
    int end = caret;
    while (end > from && EndsAbbrev(static_cast<uint8_t>(text[end - 1]))) --end;
    int begin = end;
    // The word runs back to the previous separator or punctuation; a no-break space joins
    // French words and stands as "_", which no abbreviation holds.
    while (begin > from && !EndsAbbrev(static_cast<uint8_t>(text[begin - 1])) && end - begin <= MAX_AE_ABBREV_LEN)
        --begin;
    const int n = end - begin;
    if (n <= 0 || n > MAX_AE_ABBREV_LEN) return 0;
    if (begin > from && !EndsAbbrev(static_cast<uint8_t>(text[begin - 1]))) return 0;   // longer than the window
    for (int i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(text[begin + i]);
        if (c == kNoBreakSpace && frame::status.Language == 2) c = '_';
        if (!IsAbbrevChar(c)) return 0;
        word[i] = static_cast<char>(frame::toupper(c));
    }
    word[n] = 0;
    if (start) *start = begin;
    return n;
}

bool AbbrevLookup(const char* word, std::string* expansion) {
    const int n = static_cast<int>(strnlen(word, MAX_AE_ABBREV_LEN + 1));
    if (n <= 0 || n > MAX_AE_ABBREV_LEN) return false;
    uint8_t key[MAX_AE_ABBREV_LEN + 1];
    char* message = nullptr;
    const int len = vocab::DbReadRecord(vocab::SPELL_AREA, key, AbbrevKey(word, n, key), {.message = &message});
    const bool found = len >= 0 && message;
    if (found && expansion) expansion->assign(message, static_cast<size_t>(len));
    if (message) frame::BufFree(&message);
    return found;
}

int AbbrevStore(const char* word, const char* expansion, int length) {
    const int n = word ? static_cast<int>(strnlen(word, MAX_AE_ABBREV_LEN + 1)) : 0;
    if (n <= 0 || n > MAX_AE_ABBREV_LEN || length < 0 || length > MAX_AE_TEXT_LEN) return vocab::DB_BAD_KEY;
    uint8_t key[MAX_AE_ABBREV_LEN + 1];
    // The replacement checks the room before it touches the old record: a new expansion that
    // does not fit leaves the old one as it was.
    return vocab::DbReplaceRecord(vocab::SPELL_AREA, key, AbbrevKey(word, n, key),
                                  {.message = expansion, .messageLen = length, .colour = vocab::NO_COLOR});
}

const char* ExpandAbbreviation() {
    // The text handed over last and never fetched is given back.
    delete[] device::HandedOverText;
    device::HandedOverText = nullptr;
    uint8_t term = Abbrev.term_char;
    Abbrev.term_char = 0;
    if (!frame::status.AbbrevExpand) return nullptr;
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed || !ed->m_pText) return nullptr;
    const int caret = std::clamp(ed->m_iCaretLoc, 0, ed->m_iTextLen);
    if (term == 0 && caret > 0 && EndsAbbrev(static_cast<uint8_t>(ed->m_pText[caret - 1])))
        term = ed->m_pText[caret - 1] == '\n' ? '\r' : static_cast<uint8_t>(ed->m_pText[caret - 1]);
    char word[MAX_AE_ABBREV_LEN + 1];
    int start = 0;
    const int n = AbbrevCandidate(ed->m_pText, caret, &start, word);
    std::string expansion;
    if (n == 0 || !AbbrevLookup(word, &expansion)) return nullptr;

    // The word and what follows it up to the caret go; the expansion and the terminating
    // character come back through the fetch.
    ui::EditorSetSelection(ed, start, caret);
    ui::EditorDeleteSelection(ed);
    EraseOnHost(n + 1);
    const size_t size = expansion.size() + 2;
    char* pending = new char[size];
    snprintf(pending, size, "%s%c", expansion.c_str(), term);
    if (plat::trace_enabled())
        plat::trace_line("abbrev " + device::OutputQuoted(word, n) + " " +
                         device::OutputQuoted(pending, static_cast<int>(strlen(pending))));
    device::HandedOverText = pending;
    ui::PostKey(ui::KEY_HANDOVER);
    ui::PostKey(ui::KEY_HANDOVER | ui::KEY_RELEASE);
    return pending;
}

// ---------------------------------------------------------------- the menu and its list

namespace {

using frame::status;
using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

constexpr int kListPage = 20;                // entries a page of the list holds
constexpr int kListColumnRows = 10;          // entries in one column of the review screen
constexpr int kListColumnWidth = 48;         // columns of an entry's line
constexpr int kListSecondColumn = 49;        // where the second column starts
constexpr uint32_t kAutoAdvanceMs = 10000;   // the next page after 10 s without a key

// Where an abbreviation stands in the list: its first character's group (digits, then the
// alphabet), then its key.
std::pair<int, std::string> ListOrder(const std::string& word) {
    if (word.empty()) return {-1, word};
    const auto c = static_cast<uint8_t>(word[0]);
    return {c >= '0' && c <= '9' ? c - '0' : 10 + get_wfc(c, 1), word};
}

// Every abbreviation of the spelling area in list order: digits first, then the letters in the
// order of the current language's alphabet, each group in key order.
std::vector<std::string> AbbreviationsInOrder() {
    std::vector<uint8_t> first;
    for (int c = '0'; c <= '9'; ++c) first.push_back(static_cast<uint8_t>(c));
    std::vector<std::pair<int, uint8_t>> letters;
    for (int c = 1; c < 256; ++c) {
        const auto u = static_cast<uint8_t>(c);
        if (u == frame::tolower(u) && !(c >= '0' && c <= '9') && IsAbbrevChar(u))
            letters.emplace_back(get_wfc(u, 1), static_cast<uint8_t>(frame::toupper(u)));
    }
    std::sort(letters.begin(), letters.end());
    for (const auto& l : letters)
        if (std::find(first.begin(), first.end(), l.second) == first.end()) first.push_back(l.second);
    std::vector<std::string> out;
    for (uint8_t c : first) {
        const uint8_t prefix[2] = {AE_KEY_BYTE, c};
        if (vocab::DbFindFirst(prefix, 2, nullptr, vocab::SPELL_AREA) <= 0) continue;
        uint8_t key[vocab::DB_MAX_KEY];
        int len = 0;
        while (vocab::DbFindNext(prefix, 2, key, &len) > 0)
            if (len > 1) out.emplace_back(reinterpret_cast<const char*>(key + 1), static_cast<size_t>(len - 1));
    }
    return out;
}

// The display text of an expansion (functions as their names), at most max characters.
std::string ExpansionText(const std::string& expansion, int max) {
    char text[MAX_AE_TEXT_LEN + vocab::FUNCTION_ELEMENT_TEXT_SIZE + 1] = {};
    vocab::FunctionParamText(expansion.c_str(), std::min<int>(max, sizeof text - 1), text, 0);
    return text;
}

// Shows, speaks or prints one page from the entry after Abbrev.list_last: true when entries
// follow it. A refused speech ends the list (false).
bool ListPage() {
    const std::vector<std::string> all = AbbreviationsInOrder();
    // The page goes on after the last abbreviation shown; when that one was deleted meanwhile,
    // after the place it had.
    size_t at = 0;
    if (Abbrev.list_last[0]) {
        const std::string last = Abbrev.list_last;
        const auto found = std::find(all.begin(), all.end(), last);
        if (found != all.end()) {
            at = static_cast<size_t>(found - all.begin()) + 1;
        } else {
            while (at < all.size() && ListOrder(all[at]) < ListOrder(last)) ++at;
        }
    }
    const std::string label = ui::PromptText(ui::PROMPT_ABBREVIATION_LABEL);
    const std::string exp_label = ui::PromptText(ui::PROMPT_EXPANSION_LABEL);
    plat::trace("abbrev", "list mode %d from %zu of %zu", Abbrev.list_mode, at, all.size());
    for (int i = 0; i < kListPage && at < all.size(); ++i, ++at) {
        const std::string& word = all[at];
        std::string expansion;
        AbbrevLookup(word.c_str(), &expansion);
        if (i == 0) {
            // The captions of the menu's first row reach above the frame.
            ui::FillRectColor(0, ui::KEY_AREA_TOP, ui::SCREEN_WIDTH - 1, ui::REVIEW_FRAME_Y - 1, ui::GRID_COLOR);
            ui::ReviewScreenClear();
            snprintf(Abbrev.list_first, sizeof Abbrev.list_first, "%s", word.c_str());
        }
        const int row = (i % kListColumnRows) * 3, column = i < kListColumnRows ? 0 : kListSecondColumn;
        const std::string first = (label + word).substr(0, kListColumnWidth);
        const int room = std::max(0, kListColumnWidth - static_cast<int>(exp_label.size()));
        const std::string second = exp_label + ExpansionText(expansion, room);
        ui::ReviewPutText(row, column, first.c_str());
        ui::ReviewPutText(row + 1, column, second.c_str());
        if (Abbrev.list_mode == 1) {
            const std::string said = word + ui::PromptText(ui::PROMPT_WILL_BE_REPLACED_WITH) + ExpansionText(expansion, MAX_AE_TEXT_LEN);
            if (speech::SpeakString(said.c_str()) < 0 || speech::SpeechFlush(1) < 0) {
                Abbrev.list_last[0] = 0;
                return false;
            }
        } else if (Abbrev.list_mode == 2) {
            const std::string lines = label + word + "\r\n" + exp_label + ExpansionText(expansion, MAX_AE_TEXT_LEN) + "\r\n";
            device::OutputToHost(lines.data(), static_cast<int>(lines.size()));
        }
        snprintf(Abbrev.list_last, sizeof Abbrev.list_last, "%s", word.c_str());
    }
    if (at < all.size()) return true;
    Abbrev.list_last[0] = 0;   // the next list starts from the beginning
    return false;
}

// With auto-advance the pages follow each other every 10 seconds until a key is pressed.
void RunList() {
    while (ListPage() && Abbrev.list_auto) {
        const uint32_t start = plat::tick_count();
        int pressed = -1;
        while (pressed < 0 && plat::tick_count() - start < kAutoAdvanceMs) {
            const int code = ui::ReadInput(0);
            if (code >= 0 && !(code & ui::KEY_RELEASE)) pressed = code;
            else device::IdleWork(1);
        }
        if (pressed >= 0) {
            if (Abbrev.list_mode == 1) speech::SpeechStop();
            Abbrev.list_last[0] = 0;
            plat::trace("abbrev", "list ended by a key");
            return;
        }
    }
}

void BackToMenu() {
    ui::MenuDrawAll(1);
    ui::MenuDrawMessage();
}

// Asks for an abbreviation under the prompt: its length (word upper-cased, trailing blanks
// gone), 0 when the entry was empty or cancelled. Other characters than letters and digits
// give the error buzz and the reason, and the entry again.
int EnterAbbreviation(int prompt, char* word) {
    for (;;) {
        char text[MAX_AE_ABBREV_LEN + 1] = {};
        int length = 0;
        if (!vocab::EditTextBuffer(MAX_AE_ABBREV_LEN, text, &length, ui::PromptText(prompt), 0, nullptr, 0)) return 0;
        length = std::clamp(length, 0, MAX_AE_ABBREV_LEN);
        while (length > 0 && text[length - 1] == ' ') --length;
        text[length] = 0;
        if (length == 0) return 0;
        bool good = true;
        for (int i = 0; i < length; ++i) {
            good = good && IsAbbrevChar(static_cast<uint8_t>(text[i]));
            word[i] = static_cast<char>(frame::toupper(static_cast<uint8_t>(text[i])));
        }
        word[length] = 0;
        if (good) return length;
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_ONLY_LETTERS_NUMBERS_ABBREVIATION);
    }
}

void BoxWithName(int prompt, const char* name) {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::PromptText(prompt), name);
    ui::message_box(ui::MB_OK, text);
}

void ExpandSwitchOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) frame::IntSettingSet(status.AbbrevExpand, action == ui::MENU_INCREASE ? 1 : 0);
    ui::MenuShowValue(key, ui::PromptText(status.AbbrevExpand ? ui::PROMPT_ON : ui::PROMPT_OFF));
}

void AddOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char word[MAX_AE_ABBREV_LEN + 1];
    if (EnterAbbreviation(ui::PROMPT_ENTER_ABBREVIATION_TO_EXPAND, word) && vocab::BatteryAllowsSave()) {
        std::string old;
        AbbrevLookup(word, &old);
        char text[MAX_AE_TEXT_LEN + 1] = {};
        snprintf(text, sizeof text, "%s", old.c_str());
        int length = 0;
        if (vocab::EditTextBuffer(MAX_AE_TEXT_LEN, text, &length, ui::PromptText(ui::PROMPT_ENTER_TEXT_TO_SUBSTITUTE), 1,
                                  nullptr, 0)) {
            length = std::clamp(length, 0, MAX_AE_TEXT_LEN);
            const int result = AbbrevStore(word, text, length);
            plat::trace("abbrev", "store \"%s\" result %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), result);
            if (result == vocab::DB_FULL) {
                device::Rasp();
                ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_ABBREVIATION);
            }
        }
    }
    BackToMenu();
}

void DeleteOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char word[MAX_AE_ABBREV_LEN + 1];
    const int n = EnterAbbreviation(ui::PROMPT_ENTER_ABBREVIATION_TO_DELETE, word);
    if (n && vocab::BatteryAllowsSave()) {
        uint8_t key[MAX_AE_ABBREV_LEN + 1];
        if (vocab::DbDeleteRecord(vocab::SPELL_AREA, key, AbbrevKey(word, n, key)) == vocab::DB_OK) {
            BoxWithName(ui::PROMPT_S_HAS_BEEN_DELETED, word);
        } else {
            device::Rasp();
            BoxWithName(ui::PROMPT_S_NOT_FOUND, word);
        }
    }
    BackToMenu();
}

void DeleteAllOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_DELETE_ALL_ABBREVIATIONS_Q) == ui::MB_ANSWER_YES && vocab::BatteryAllowsSave()) {
        std::vector<std::vector<uint8_t>> keys;
        vocab::DbForEachRecord(vocab::SPELL_AREA, [&](const vocab::DbRecordInfo& info) {
            if (info.key_len > 1 && info.key[0] == AE_KEY_BYTE) keys.emplace_back(info.key, info.key + info.key_len);
        });
        for (const auto& k : keys) vocab::DbDeleteRecord(vocab::SPELL_AREA, k.data(), static_cast<int>(k.size()));
        plat::trace("abbrev", "deleted all %zu", keys.size());
    }
    BackToMenu();
}

void CopyAllOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ImportAbbreviations();
    BackToMenu();
}

void ListMethodOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) Abbrev.list_auto = action == ui::MENU_INCREASE ? 1 : 0;
    ui::MenuShowValue(key, ui::PromptText(Abbrev.list_auto ? ui::PROMPT_AUTO : ui::PROMPT_STEP));
}

void ListOption(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    Abbrev.list_mode = !item                                                   ? 0
                       : item->text == ui::PROMPT_REVIEW_TO_DISPLAY_SPEAKER ? 1
                       : item->text == ui::PROMPT_REVIEW_TO_OUTPUT_METHOD   ? 2
                                                                             : 0;
    Abbrev.list_last[0] = 0;
    // The list covers the key just pressed: its release draws nothing back.
    ui::ForgetKeyPressed();
    RunList();
}

// The next page of a list shown step by step; the error buzz when none is pending.
void NextPageOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!Abbrev.list_last[0]) {
        device::Rasp();
        return;
    }
    RunList();
}

// The list covers the rows above the last one: Next Page, Cancel and OK stay in view.
const MenuItem kAbbrevItems[] = {
    ui::ValueItem(ExpandSwitchOption, ui::PROMPT_ABBREVIATION_EXPANSION, KeyAt(0, 0)),
    ui::KeyItem(AddOption, ui::PROMPT_ADD_OR_CHANGE, KeyAt(1, 0)),
    ui::KeyItem(DeleteOption, ui::PROMPT_DELETE_ONE, KeyAt(1, 1)),
    ui::KeyItem(DeleteAllOption, ui::PROMPT_DELETE_ALL, KeyAt(1, 2)),
    ui::KeyItem(CopyAllOption, 3135, KeyAt(2, 0)),   // "Copy All Abbreviation Expansions"
    ui::ValueItem(ListMethodOption, ui::PROMPT_REVIEW_METHOD, KeyAt(0, 4)),
    ui::KeyItem(ListOption, ui::PROMPT_REVIEW_TO_DISPLAY, KeyAt(2, 4)),
    ui::KeyItem(ListOption, ui::PROMPT_REVIEW_TO_DISPLAY_SPEAKER, KeyAt(2, 5)),
    ui::KeyItem(ListOption, ui::PROMPT_REVIEW_TO_OUTPUT_METHOD, KeyAt(2, 6)),
    ui::KeyItem(NextPageOption, ui::PROMPT_NEXT_PAGE, KeyAt(4, 6)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::OkItem(KeyAt(4, 8)),
};
const ui::MenuTab kAbbrevMenu = {0, kAbbrevItems};

}  // namespace

void AbbreviationMenu() {
    Abbrev.list_last[0] = 0;
    plat::trace("abbrev", "menu");
    ui::MenuRun(&kAbbrevMenu, ui::MenuCount(kAbbrevItems), ui::PROMPT_ABBREVIATION_EXPANSION_MENU, 0, 1, 0);
}

void ImportAbbreviations() {
    if (!vocab::BatteryAllowsSave()) return;
    const int source = vocab::CurrentArea();
    const int target = vocab::ChooseUserArea(ui::PROMPT_SELECT_AREA_COPY_ABBREVIATIONS);
    if (target <= 0) return;
    if (target == source) {
        device::Rasp();
        return;
    }
    char source_name[vocab::AREA_NAME_LEN + 1], target_name[vocab::AREA_NAME_LEN + 1];
    vocab::GetAreaName(source, source_name);
    vocab::GetAreaName(target, target_name);
    // The names are at most 25 characters each and the text is cut to the box: it always fits.
    char question[ui::MAX_MSGBOX_LEN + 1];
    snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_COPY_ABBREVIATIONS_Q), source_name, target_name);
    if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return;
    const bool replace = ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REPLACE_MATCHING_ABBREVIATIONS_Q) == ui::MB_ANSWER_YES;
    int copied = 0, kept = 0, full = 0;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        vocab::AltDbCreate(vocab::DbAreaSize(vocab::SPELL_AREA));
        if (vocab::dbMem.altDbBufSize <= 0) {
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
            return;
        }
        vocab::DbForEachRecord(vocab::SPELL_AREA, [&](const vocab::DbRecordInfo& info) {
            if (info.key_len > 1 && info.key[0] == AE_KEY_BYTE)
                vocab::DbWriteRecord(vocab::ALT_AREA, info.key, info.key_len, vocab::PartsOfRecord(info));
        });
        vocab::SwitchUserArea(target, 0, 0);
        vocab::DbForEachRecord(vocab::ALT_AREA, [&](const vocab::DbRecordInfo& info) {
            // With No an abbreviation the target already has keeps its own expansion.
            const vocab::RecordParts parts = vocab::PartsOfRecord(info);
            const int result = replace ? vocab::DbReplaceRecord(vocab::SPELL_AREA, info.key, info.key_len, parts)
                                       : vocab::DbWriteRecord(vocab::SPELL_AREA, info.key, info.key_len, parts);
            if (result == vocab::DB_OK) ++copied;
            else if (result == vocab::DB_ABSENT) ++kept;
            else if (result == vocab::DB_FULL) ++full;
        });
        vocab::SwitchUserArea(source, 0, 0);
        vocab::AltDbRelease();
    }
    plat::trace("abbrev", "copied %d to area %d (kept %d, full %d)", copied, target, kept, full);
    if (full) ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
}

// ---- the screen audit's opener (ui/menu_audit.h)
namespace {
void AuditAbbrev() {
    ui::MenuRun(&kAbbrevMenu, ui::MenuCount(kAbbrevItems), ui::PROMPT_ABBREVIATION_EXPANSION_MENU, 1, 1, 0);
}
TOLVERN_MENU_AUDIT(kAbbrevMenu, "", AuditAbbrev);
}  // namespace

}  // namespace language
