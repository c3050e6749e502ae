// The vocabulary review and the expanded vocabulary searching. Both list records of the current
// user area on the review screen, two columns of two-line entries; the review also speaks
// them or sends them to the connected computer.
#include "menu_review.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/crt.h"
#include "device/io.h"
#include "device/serial.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "menu_vocab.h"
#include "platform/trace.h"
#include "ui/review.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/texts.h"
#include "ui/prompts.h"
#include "activity.h"
#include "dbase.h"
#include "page.h"
#include "store.h"
#include "storemode.h"
#include "textentry.h"
#include "vocabfiles/ravu.h"

namespace vocab {

ReviewSettings Review;

namespace {

using vocab::DbRecordInfo;
using Key = std::vector<uint8_t>;

// The ravu zerav's kinds of excluded items.
constexpr int kExcludedPage = 144, kExcludedActivity = 240;

// An entry takes two rows; the screen holds two columns of them.
constexpr int kEntryRows = 2;
constexpr int kEntriesPerColumn = ui::REVIEW_ROWMAX / kEntryRows;
constexpr int kSecondColumn = REVIEW_TEXT_MAX + 1;
constexpr int kEntriesPerScreen = 2 * kEntriesPerColumn;

// The areas the kinds come from.
int AreaOfKind(int kind) {
    switch (kind) {
    case REVIEW_ACTIVITIES: return vocab::ACT_AREA;
    case REVIEW_CORE: return vocab::SEQ_AREA;
    case REVIEW_PAGES: return vocab::PAGE_AREA;
    case REVIEW_DICTIONARY: return vocab::DICT_AREA;
    case REVIEW_DYNAMIC: return vocab::SPELL_AREA;
    default: return 0;
    }
}

int KindOfArea(int area) {
    return area == vocab::ACT_AREA ? REVIEW_ACTIVITIES : area == vocab::SEQ_AREA ? REVIEW_CORE : REVIEW_PAGES;
}

bool IsIconSequence(const uint8_t* key, int n) {
    if (n < 1 || n > vocab::DB_MAX_ICONS) return false;
    for (int i = 0; i < n; ++i)
        if (key[i] > 143) return false;
    return true;
}

// Whether location (row in the high nibble, column in the low one) lies on the grid of page p,
// a page with a header: keys left over from a larger layout are not part of the page.
// The rows and columns of page p's grid: none for a page without a header.
void PageGrid(int page, int* rows, int* columns) {
    int locations = 0;
    *rows = *columns = 0;
    if (vocab::GetPageInfo(page, &locations)) vocab::GetGridSize(locations, rows, columns);
}

bool OnGrid(uint8_t location, int rows, int columns) { return (location >> 4) < rows && (location & 15) < columns; }

bool PageKeyInGrid(int page, uint8_t location) {
    int rows, columns;
    PageGrid(page, &rows, &columns);
    return OnGrid(location, rows, columns);
}

// Whether a record's key belongs to the kind: activity keys {lo, hi, frame, slot}, icon
// sequences, page keys {lo, hi, location}, every dictionary word, and the spelling records
// that link a sequence to a dynamic activity.
bool KeyOfKind(int kind, const uint8_t* key, int n) {
    switch (kind) {
    case REVIEW_ACTIVITIES:
        return n == 4 && key[0] < 64 && key[2] < vocab::MAX_FRAMES && key[3] < vocab::MAX_KEYS_PER_FRAME;
    case REVIEW_CORE: return IsIconSequence(key, n);
    case REVIEW_PAGES: return n == 3 && key[0] < 64 && key[2] < 0x70 && (key[2] & 15) < 16;
    case REVIEW_DICTIONARY: return n > 0;
    case REVIEW_DYNAMIC: return n >= 2 && key[0] == vocab::DYNAMIC_ACTIVITY_LINK_KEY && IsIconSequence(key + 1, n - 1);
    default: return false;
    }
}

std::string ActivityName(int a) {
    char name[vocab::ACT_NAME_SIZE] = {};
    if (a < 0 || a >= vocab::MAX_ACTIVITIES) return "";
    vocab::ReadActivityHeader(a, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

std::string IconNames(const uint8_t* icons, int n) {
    char names[(vocab::DB_MAX_ICON_NAME + 1) * vocab::DB_MAX_ICONS + 1];
    vocab::SequenceIconNames(icons, std::min(n, static_cast<int>(vocab::DB_MAX_ICONS)), names, sizeof names);
    std::string text = names;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A stored message as text, functions shown by their names.
std::string MessageText(const std::string& message) {
    char text[REVIEW_TEXT_MAX + 1] = {};
    vocab::FunctionParamText(message.c_str(), REVIEW_TEXT_MAX, text, 0);
    return text;
}

std::string KeyLabel(const DbRecordInfo& r) { return r.label[0] ? r.label : r.icon; }

// The first line of an entry: what the record is.
std::string Description(int kind, const DbRecordInfo& r) {
    const uint8_t* k = r.key;
    char place[32];
    switch (kind) {
    case REVIEW_ACTIVITIES: {
        snprintf(place, sizeof place, " %d/%d", k[2] + 1, k[3] + 1);
        const std::string label = KeyLabel(r);
        return ActivityName(k[0] | k[1] << 6) + place + (label.empty() ? "" : " " + label);
    }
    case REVIEW_PAGES: {
        snprintf(place, sizeof place, " %d,%d", (k[2] >> 4) + 1, (k[2] & 15) + 1);
        const int page = k[0] | k[1] << 6;
        const std::string label = KeyLabel(r);
        const std::string name = page < vocab::MAX_PAGES ? vocab::pageState.PageNames[page] : "";
        return name + place + (label.empty() ? "" : " " + label);
    }
    case REVIEW_CORE: return IconNames(k, r.key_len);
    case REVIEW_DICTIONARY: return std::string(reinterpret_cast<const char*>(k), static_cast<size_t>(r.key_len));
    case REVIEW_DYNAMIC: return IconNames(k + 1, r.key_len - 1);
    default: return "";
    }
}

}  // namespace

std::string ReviewCut(const std::string& text) {
    if (text.size() <= static_cast<size_t>(REVIEW_TEXT_MAX)) return text;
    return text.substr(0, REVIEW_TEXT_MAX - 3) + "...";
}

std::vector<Key> ReviewKeys(int kind) {
    std::vector<Key> keys;
    const int area = AreaOfKind(kind);
    if (!area) return keys;
    vocab::DbForEachRecord(area, [&](const DbRecordInfo& r) {
        if (KeyOfKind(kind, r.key, r.key_len)) keys.emplace_back(r.key, r.key + r.key_len);
    });
    if (kind == REVIEW_PAGES) {
        // Only the keys on each page's grid; the records of one page come together.
        int page = -1, rows = 0, columns = 0;
        std::erase_if(keys, [&](const Key& k) {
            if ((k[0] | k[1] << 6) != page) {
                page = k[0] | k[1] << 6;
                PageGrid(page, &rows, &columns);
            }
            return !OnGrid(k[2], rows, columns);
        });
    }
    return keys;
}

bool ReviewEntryOf(int kind, const Key& key, ReviewEntry* entry) {
    const int area = AreaOfKind(kind);
    DbRecordInfo r;
    if (!area || key.empty() || !KeyOfKind(kind, key.data(), static_cast<int>(key.size())) ||
        (kind == REVIEW_PAGES && !PageKeyInGrid(key[0] | key[1] << 6, key[2])) ||
        !vocab::DbInspectRecord(area, key.data(), static_cast<int>(key.size()), &r))
        return false;
    const std::string first = Description(kind, r);
    std::string second;
    if (kind == REVIEW_DICTIONARY) {
        second = std::string(ui::TXT[ui::PROMPT_WORD_COLON]) + r.message.c_str();
        entry->spoken = first + ui::TXT[ui::PROMPT_IS_PRONOUNCED] + r.message.c_str();
    } else if (kind == REVIEW_DYNAMIC) {
        const uint8_t* m = reinterpret_cast<const uint8_t*>(r.message.data());
        const int a = r.message.size() >= 2 && m[0] >= 1 && m[1] >= 1 ? (m[0] - 1) | (m[1] - 1) << 6 : -1;
        second = std::string(ui::TXT[ui::PROMPT_ACTIVITY_COLON]) + ActivityName(a);
        entry->spoken = first + ". " + second;
    } else {
        const bool recorded = (r.flags & vocab::RF_RECORDED) != 0;
        second = std::string(ui::TXT[recorded ? ui::PROMPT_CONTAINS_DIGITIZED : ui::PROMPT_CONTAINS]) + MessageText(r.message);
        entry->spoken = (kind == REVIEW_ACTIVITIES ? std::string(ui::TXT[ui::PROMPT_ACTIVITY_COLON]) : std::string()) + first +
                        ". " + MessageText(r.message);
    }
    entry->lines = {ReviewCut(first), ReviewCut(second)};
    return true;
}

std::vector<int> ReviewKindsOf(int scope) {
    if (scope == REVIEW_SCOPE_ALL) return {REVIEW_ACTIVITIES, REVIEW_CORE, REVIEW_PAGES};
    if (scope >= REVIEW_ACTIVITIES && scope <= REVIEW_DYNAMIC) return {scope};
    return {};
}

std::vector<ReviewEntry> ReviewAllEntries(int scope) {
    std::vector<ReviewEntry> entries;
    for (int kind : ReviewKindsOf(scope))
        for (const Key& key : ReviewKeys(kind)) {
            ReviewEntry e;
            if (ReviewEntryOf(kind, key, &e)) entries.push_back(std::move(e));
        }
    return entries;
}

std::vector<int> SearchAreasOf(int scope) {
    switch (scope) {
    case REVIEW_SCOPE_ALL: return {vocab::SEQ_AREA, vocab::ACT_AREA, vocab::PAGE_AREA};
    case REVIEW_ACTIVITIES: return {vocab::ACT_AREA};
    case REVIEW_CORE: return {vocab::SEQ_AREA};
    case REVIEW_PAGES: return {vocab::PAGE_AREA};
    default: return {};
    }
}

bool SearchMatchOf(int area, const uint8_t* k, int n, SearchMatch* match) {
    if (area != vocab::SEQ_AREA && area != vocab::PAGE_AREA && area != vocab::ACT_AREA) return false;
    const int kind = KindOfArea(area);
    if (!k || !KeyOfKind(kind, k, n)) return false;
    // Pages and activities left out of the ravu zerav are left out of the search too.
    if (kind == REVIEW_PAGES &&
        (vocabfiles::RavuIsExcluded(k[0] | k[1] << 6, kExcludedPage) || !PageKeyInGrid(k[0] | k[1] << 6, k[2])))
        return false;
    if (kind == REVIEW_ACTIVITIES && vocabfiles::RavuIsExcluded(k[0] | k[1] << 6, kExcludedActivity)) return false;
    DbRecordInfo r;
    if (!vocab::DbInspectRecord(area, k, n, &r)) return false;
    match->description = ReviewCut(Description(kind, r));
    match->message = ReviewCut(MessageText(r.message));
    return true;
}

bool SearchNext(SearchCursor& cursor, const char* word, SearchMatch* match) {
    if (!word || strlen(word) >= 52) return false;
    for (;;) {
        if (vocab::DbMatchText(cursor.area, cursor.key, &cursor.token, word, 1) != 1) {
            cursor.token = -1;
            return false;
        }
        if (SearchMatchOf(cursor.area, cursor.key, cursor.token, match)) return true;
    }
}

std::vector<SearchMatch> SearchAll(int scope, const char* word) {
    std::vector<SearchMatch> matches;
    for (int area : SearchAreasOf(scope)) {
        SearchCursor cursor;
        cursor.area = area;
        for (SearchMatch m; SearchNext(cursor, word, &m);) matches.push_back(m);
    }
    return matches;
}

// ---------------------------------------------------------------- the review screen

namespace {

// Where the review stands: the kinds still to go, the keys of the current kind and the next one.
struct ReviewRun {
    std::vector<int> kinds;
    size_t kind_index = 0;
    std::vector<Key> keys;
    size_t position = 0;
    int timer = -1;
};
ReviewRun run;

void StartKind(size_t index) {
    run.kind_index = index;
    Review.kind = run.kinds[index];
    run.keys = ReviewKeys(Review.kind);
    run.position = 0;
}

// Starts the review at the beginning of the current kind.
void ReviewBegin() {
    run.kinds.clear();
    const std::vector<int> all = ReviewKindsOf(Review.scope);
    auto at = std::find(all.begin(), all.end(), Review.kind);
    run.kinds.assign(at == all.end() ? all.begin() : at, all.end());
    if (run.kinds.empty()) run.kinds = {Review.kind};
    StartKind(0);
}

// The next entry, going on to the next kind when one is exhausted; false at the end.
bool NextEntry(ReviewEntry* entry) {
    for (;;) {
        while (run.position < run.keys.size())
            if (ReviewEntryOf(Review.kind, run.keys[run.position++], entry)) return true;
        if (run.kind_index + 1 >= run.kinds.size()) return false;
        StartKind(run.kind_index + 1);
    }
}

bool MoreLeft() {
    if (run.position < run.keys.size()) return true;
    for (size_t i = run.kind_index + 1; i < run.kinds.size(); ++i)
        if (!ReviewKeys(run.kinds[i]).empty()) return true;
    return false;
}

void PutEntry(int index, const std::vector<std::string>& lines) {
    const int row = (index % kEntriesPerColumn) * kEntryRows;
    const int column = index < kEntriesPerColumn ? 0 : kSecondColumn;
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kEntryRows); ++i)
        ui::ReviewPutText(row + static_cast<int>(i), column, lines[i].c_str());
}

// Fills the screen with the next entries, speaks them for destination 1, and arms the pause of
// the AUTO method.
void ShowReviewScreen() {
    if (run.timer >= 0) frame::TimerStop(run.timer);
    ui::ReviewScreenClear();
    std::string spoken;
    int shown = 0;
    for (ReviewEntry e; shown < kEntriesPerScreen && NextEntry(&e); ++shown) {
        PutEntry(shown, e.lines);
        spoken += e.spoken + ". ";
    }
    plat::trace("review", "screen kind %d entries %d", Review.kind, shown);
    if (Review.destination == REVIEW_TO_SPEAKER && shown > 0)
        speech::SpeakRangeText(spoken.data(), static_cast<int>(spoken.size()));
    if (run.timer >= 0 && !ui::TestModeOn()) frame::TimerStart(run.timer, 1000);
}

constexpr int kMoreItem = 0;

void ReviewMoreOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (Review.destination == REVIEW_TO_SPEAKER) speech::SpeechStop();
    if (!MoreLeft()) {
        ui::MenuEnd();
        return;
    }
    ShowReviewScreen();
}

void ReviewCancelOption(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        ReviewBegin();
        ShowReviewScreen();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (Review.destination == REVIEW_TO_SPEAKER) speech::SpeechStop();
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kReviewScreenItems[] = {
    {ReviewMoreOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {ReviewCancelOption, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kReviewScreenMenu = {1042, kReviewScreenItems};

void ReviewTimerTick() { ui::PostKey(kMoreItem); }

// Destination 2: every entry to the connected computer, each line ended by a carriage return
// and each entry by one more, and a form feed at the end. A Cancel (of the panel, or of a
// blocked send) ends the whole review.
void SendReview() {
    ui::ProgressBox panel(ui::TXT[ui::PROMPT_BUSY_SENDING_DATA], 1, ui::ProgressBox::MODE_MESSAGE);
    device::HostSendGroup group;
    int sent = 0;
    bool cancelled = false;
    for (ReviewEntry e; !cancelled && NextEntry(&e); ++sent) {
        for (const std::string& line : e.lines)
            if (device::HostPuts((line + "\r").c_str()) < 0) cancelled = true;
        if (!cancelled && device::HostPuts("\r") < 0) cancelled = true;
        if (panel.CheckCancel()) cancelled = true;
    }
    if (!cancelled) device::HostPutc(12);
    plat::trace("review", "sent %d entries%s", sent, cancelled ? " cancelled" : "");
}

}  // namespace

void RunReview() {
    ReviewBegin();
    if (Review.destination == REVIEW_TO_OUTPUT) {
        SendReview();
        return;
    }
    run.timer = -1;
    if (Review.method == 1) {
        run.timer = frame::TimerAlloc();
        if (run.timer >= frame::TIMERS) run.timer = -1;
        if (run.timer >= 0) frame::TimerSet(run.timer, 1000, ReviewTimerTick);
    }
    ui::MenuRun(&kReviewScreenMenu, ui::MenuCount(kReviewScreenItems), 0, 1, 1, 0);
    if (run.timer >= 0) frame::TimerFree(&run.timer);
    run.timer = -1;
}

// ---------------------------------------------------------------- the search result menu

namespace {

struct SearchRun {
    std::string word;
    std::vector<int> areas;
    size_t area_index = 0;
    SearchCursor cursor;
    bool done = false;
};
SearchRun searching;

void SearchBegin() {
    searching.areas = SearchAreasOf(Review.scope);
    searching.area_index = 0;
    searching.cursor = SearchCursor{};
    searching.done = searching.areas.empty();
    if (!searching.done) searching.cursor.area = searching.areas[0];
}

// A screenful of matches: up to a full screen, or to the end of the area being searched.
void ShowSearchScreen() {
    ui::ReviewScreenClear();
    int shown = 0;
    SearchMatch m;
    while (!searching.done && shown < kEntriesPerScreen) {
        if (SearchNext(searching.cursor, searching.word.c_str(), &m)) {
            PutEntry(shown++, {m.description, m.message});
            continue;
        }
        if (++searching.area_index >= searching.areas.size()) {
            searching.done = true;
        } else {
            searching.cursor = SearchCursor{};
            searching.cursor.area = searching.areas[searching.area_index];
        }
        if (shown > 0) break;
    }
    plat::trace("review", "search \"%s\" matches %d", plat::trace_quoted(searching.word, {.latin1 = true}).c_str(), shown);
}

std::string ScopeName() {
    switch (Review.scope) {
    case REVIEW_ACTIVITIES: return ui::TXT[ui::PROMPT_ACTIVITIES];
    case REVIEW_CORE: return ui::TXT[ui::PROMPT_CORE_SCOPE];
    case REVIEW_PAGES: return ui::TXT[ui::PROMPT_PAGES];
    default: return std::string(ui::TXT[ui::PROMPT_ALL_VOCABULARY]) + " " + vocab::dbFolders.CurrentAreaName;
    }
}

std::string SearchTitle() {
    char text[ui::MAX_MENU_MSG + 1];
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_MATCHES_IN_FOR], ScopeName().c_str());
    return text;
}

// Asks for the word to find (at most 32 characters): false when cancelled or empty.
bool AskSearchWord(std::string* word) {
    char text[33] = {};
    int length = 0;
    int ok = 0;
    ok = vocab::EditTextBuffer(32, text, &length, ui::TXT[ui::PROMPT_ENTER_WORD_TO_FIND], 0, nullptr, 0);
    if (!ok || length <= 0) return false;
    *word = std::string(text, static_cast<size_t>(std::clamp(length, 0, 32)));
    return true;
}

void NewSearchOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string word;
    if (AskSearchWord(&word)) {
        searching.word = word;
        ui::MenuSetMessageText(SearchTitle().c_str(), searching.word.c_str());
    }
    ui::MenuRedraw();
}

void SearchMoreOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (searching.done) {
        device::Rasp();
        return;
    }
    ShowSearchScreen();
}

void SearchCancelOption(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        SearchBegin();
        ShowSearchScreen();
        return;
    }
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kSearchItems[] = {
    {NewSearchOption, -1, 1, ui::KeyAt(4, 5), 8, ui::PROMPT_NEW_SEARCH},
    {SearchMoreOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {SearchCancelOption, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kSearchMenu = {0, kSearchItems};

}  // namespace

void VocabSearchMenu(const char* word) {
    if (!word || !word[0]) return;
    searching.word = std::string(word, strnlen(word, 32));
    ui::MenuRunLoop(&kSearchMenu, ui::MenuCount(kSearchItems), ui::MenuTitleText(SearchTitle().c_str(), searching.word.c_str()), 1, 1, 0);
}

namespace {

void AuditReviewScreen() {
    Review = ReviewSettings{};
    RunReview();
}
void AuditSearch() { VocabSearchMenu("please"); }

}  // namespace

TOLVERN_MENU_AUDIT(kReviewScreenMenu, "", AuditReviewScreen);
TOLVERN_MENU_AUDIT(kSearchMenu, "", AuditSearch);

}  // namespace vocab
