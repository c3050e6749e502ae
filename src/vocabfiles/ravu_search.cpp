// The ravu zerav's search: the user types a word and the result menu shows each path of the
// word's list as a row of key pictures (the icons of a sequence, the page, tool and activity
// keys that lead to the key that says it). The cells of a path are also what the word echo's
// pop-up draws.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ravu.h"
#include "ravu_build.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "vocab/menu_vocab.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "vocab/seq_bar.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/activity_layout.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/textentry.h"

namespace vocabfiles {

namespace {

constexpr uint8_t RZ_CATEGORY_KEY = 196;   // first byte of a sequence's category record
constexpr int RZ_CATEGORY_KEY_MAX = 5;     // a category key holds at most 4 icons

void TrimBlanks(char* text) {
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = 0;
}

bool IsTextIconName(const char* icon) { return !icon[0] || frame::stricmp(icon, "TEXTICON") == 0; }

// A cell from what a key record gave: its icon, or its label (trailing blanks removed) or
// the text of its message when it shows no icon.
RavuCell CellOfKey(const char* icon, const char* label, const char* message, uint32_t colour) {
    RavuCell cell;
    cell.colour = colour;
    snprintf(cell.icon, sizeof cell.icon, "%s", icon);
    if (IsTextIconName(cell.icon)) {
        cell.icon[0] = 0;
        char trimmed[vocab::DB_MAX_LABEL + 1];
        snprintf(trimmed, sizeof trimmed, "%s", label ? label : "");
        TrimBlanks(trimmed);
        if (trimmed[0])
            vocab::KeyLabelShownText(trimmed, cell.text, sizeof cell.text);
        else
            RavuKeyLabelText(message ? message : "", cell.text);
    }
    return cell;
}

// A key record of an area as a cell.
RavuCell CellOfRecord(int area, const uint8_t* key, int keyLen) {
    char* message = nullptr;
    char icon[vocab::DB_MAX_ICON_NAME + 1] = "";
    char label[vocab::DB_MAX_LABEL + 1] = "";
    uint32_t colour = 0;
    vocab::DbReadRecord(area, key, keyLen, {.message = &message, .iconName = icon, .label = label, .colour = &colour});
    RavuCell cell = CellOfKey(icon, label, message, colour);
    if (message) frame::BufFree(&message);
    return cell;
}

// The cell of the icon at place i of a sequence: the grid key that carries it, coloured by the
// record of the sequence so far when there is one (whose icon shows with embellished icons),
// or by the sequence's category record.
RavuCell CellOfIcon(const uint8_t* icons, int i) {
    vocab::IconKeyLookInfo look{};
    vocab::IconKeyLook(icons[i], &look);
    look.icon[sizeof look.icon - 1] = 0;
    look.label[sizeof look.label - 1] = 0;
    char* message = nullptr;
    char rec_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
    uint32_t colour = look.color;
    char icon[sizeof look.icon];
    memcpy(icon, look.icon, sizeof icon);
    uint32_t rec_colour = 0;
    // A run longer than a sequence can be (from a damaged file) has no record.
    const bool found = i < vocab::DB_MAX_ICONS &&
                       vocab::DbReadRecord(vocab::SEQ_AREA, icons, i + 1,
                                           {.message = &message, .iconName = rec_icon, .colour = &rec_colour}) >= 0;
    if (found) {
        colour = rec_colour;
        if (frame::status.ShowEmbellished && rec_icon[0]) memcpy(icon, rec_icon, sizeof rec_icon);
    }
    if (frame::status.DoMidSeqCats && i + 2 <= RZ_CATEGORY_KEY_MAX && (i > 0 || frame::status.DoFirstCats)) {
        uint8_t key[RZ_CATEGORY_KEY_MAX] = {RZ_CATEGORY_KEY};
        memcpy(key + 1, icons, static_cast<size_t>(i + 1));
        char cat_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
        uint32_t cat_colour = 0;
        if (vocab::DbReadRecordInto(vocab::SEQ_AREA, key, i + 2, {.iconName = cat_icon, .colour = &cat_colour}) >= 0) {
            colour = cat_colour;
            if (cat_icon[0]) memcpy(icon, cat_icon, sizeof cat_icon);
        }
    }
    RavuCell cell = CellOfKey(icon, look.label, found ? message : nullptr, colour);
    if (message) frame::BufFree(&message);
    return cell;
}

int NumberOf(const uint8_t* p) { return (p[1] - 1) | (p[2] - 1) << 6; }

// The cells of an activity-key element: the activity itself when it begins the path (with
// RZShowActKey), the keys that page on to the key's frame (with dynamic activities), the key.
void ActivityCells(const uint8_t* p, bool first, std::vector<RavuCell>* cells) {
    const int activity = NumberOf(p);
    const int frame_no = p[0] - RZ_ACT_KEY;
    const int slot = p[3] - 1;
    char icon[vocab::DB_MAX_ICON_NAME + 1] = "";
    char name[vocab::DB_MAX_LABEL + 1] = "";
    uint32_t colour = 0;
    int mark6 = 0;
    const bool header = vocab::ReadActivityHeader(activity, nullptr, nullptr, nullptr, icon, name, nullptr, &colour,
                                                  nullptr, &mark6) == 1;
    if (first && header && frame::status.RZShowActKey) cells->push_back(CellOfKey(icon, name, "", colour));
    if (frame::status.DynAct || mark6) {
        const int per_row = vocab::KeysPerRow();
        for (int f = 0; f < frame_no; ++f) {
            for (int s = 0; s < per_row; ++s) {
                char* message = nullptr;
                char key_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
                char label[vocab::DB_MAX_LABEL + 1] = "";
                uint32_t key_colour = 0;
                const int n = vocab::ReadActivityKey(
                    activity, f, s, {.message = &message, .iconName = key_icon, .label = label, .colour = &key_colour});
                const bool pages_on = n > 0 && message && vocab::MessageHasLink(message, n) == 1;
                if (pages_on) cells->push_back(CellOfKey(key_icon, label, message, key_colour));
                if (message) frame::BufFree(&message);
                if (pages_on) break;
            }
        }
    }
    const uint8_t key[4] = {static_cast<uint8_t>(activity & 63), static_cast<uint8_t>(activity >> 6),
                            static_cast<uint8_t>(frame_no), static_cast<uint8_t>(slot)};
    cells->push_back(CellOfRecord(vocab::ACT_AREA, key, 4));
}

// The place of cell c of result row r.
int CellX(int c) { return RAVU_CELL_X + RAVU_CELL_DX * c; }
int CellY(int r) { return RAVU_CELL_Y + RAVU_CELL_DY * r; }

void DrawCell(int x, int y, const RavuCell& cell) {
    ui::Draw3DFrame(x - 4, y - 4, 82, 70);
    if (!cell.icon[0]) {
        ui::FillRectColor(x, y, x + 72, y + 60, cell.colour);
        ui::DrawTextInRect(cell.colour, ui::ContrastTextColor(cell.colour), 7, cell.text, plat::Rect{x, y, x + 73, y + 61},
                           plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, 2);
        return;
    }
    if (cell.colour & ui::RGB_MASK) ui::FillRectColor(x, y, x + 73, y + 61, cell.colour);
    ui::DrawKeyIcon(x, y, cell.icon, (cell.colour & ui::COLOR_FILL) ? 1 : 0, 1, -1, nullptr, cell.colour);
}

}  // namespace

int RavuKeyLabelText(const char* message, char* text) {
    char shown[ui::BUF256];
    vocab::KeyLabelShownText(message, shown, sizeof shown);
    const size_t n = strnlen(shown, RZ_MAX_WORD);
    memcpy(text, shown, n);
    text[n] = 0;
    return static_cast<int>(n);
}

bool RavuPathCells(const uint8_t* item, int n, std::vector<RavuCell>* cells, size_t limit) {
    cells->clear();
    int run_start = 0;
    for (int i = 0; i < n;) {
        if (cells->size() >= limit) return false;
        const uint8_t b = item[i];
        const int size = RavuElementSize(item + i, n - i);
        if (b < RZ_PAGE_KEY) {
            // An icon of a sequence: the sequence so far, back to the run's first icon.
            if (i == 0 || item[i - 1] >= RZ_PAGE_KEY) run_start = i;
            uint8_t icons[vocab::DB_MAX_KEY];
            const int count = std::min(i - run_start + 1, vocab::DB_MAX_KEY);
            for (int k = 0; k < count; ++k) icons[k] = static_cast<uint8_t>(item[i - count + 1 + k] - 1);
            cells->push_back(CellOfIcon(icons, count - 1));
        } else if (b == RZ_PAGE_KEY && size == 4) {
            const int page = NumberOf(item + i);
            const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6),
                                    static_cast<uint8_t>(item[i + 3] - 1)};
            cells->push_back(CellOfRecord(vocab::PAGE_AREA, key, 3));
        } else if (b >= RZ_TOOL && b < RZ_ACT_KEY) {
            const uint8_t key[2] = {vocab::ACT_TOOL_KEY, static_cast<uint8_t>(b - RZ_TOOL)};
            cells->push_back(CellOfRecord(vocab::ACT_AREA, key, 2));
        } else if (b >= RZ_ACT_KEY && size == 4) {
            ActivityCells(item + i, i == 0, cells);
        }
        i += size;
    }
    if (cells->size() > limit) {
        cells->resize(limit);
        return false;
    }
    return true;
}

int RavuShowMatches(const char* word) {
    char* list = nullptr;
    const int n = RavuFindWord(word, static_cast<int>(strlen(word)), &list);
    if (n < 0 || !list) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(list);
    int rows = 0;
    for (int start = 0; start < n && rows < RAVU_MATCH_ROWS;) {
        int end = start;
        while (end < n && p[end] != RZ_ITEM_SEPARATOR) ++end;
        std::vector<RavuCell> cells;
        const bool whole = RavuPathCells(p + start, end - start, &cells, RAVU_MATCH_CELLS);
        std::string shown;
        const int y = CellY(rows);
        for (size_t c = 0; c < cells.size(); ++c) {
            DrawCell(CellX(static_cast<int>(c)), y, cells[c]);
            shown += cells[c].icon[0] ? std::string(cells[c].icon) + " " : "*" + std::string(cells[c].text) + "* ";
        }
        if (!whole) {
            // A path of more cells than a row holds: three bullets after its sixth cell.
            const char marker[4] = {'\x95', '\x95', '\x95', 0};
            ui::DrawTextInRect(ui::GRID_COLOR, ui::BLACK, 7, marker,
                               plat::Rect{CellX(RAVU_MATCH_CELLS) - 4, y + 20, CellX(RAVU_MATCH_CELLS) + 40, y + 40},
                               plat::DT_LEFT | plat::DT_SINGLELINE, -1);
            shown += marker;
        }
        if (!cells.empty()) {
            const int right = CellX(static_cast<int>(cells.size()) - 1) + 77;
            ui::MenuTracePanel(CellX(0) - 4, y - 4, whole ? right : CellX(RAVU_MATCH_CELLS) + 39, y + 65, "ravu row");
        }
        plat::trace("ravu", "match row %d cells %zu \"%s\"", rows, cells.size(), plat::trace_quoted(shown, {.latin1 = true}).c_str());
        ++rows;
        start = end + 1;
    }
    frame::BufFree(&list);
    return rows;
}

// ---------------------------------------------------------------- the search and its menu

namespace {

// The word being searched and whether the index has it.
char g_search_word[RZ_MAX_WORD + 1] = "";
bool g_search_found = false;

void mi_rz_ok(int action, int key, const ui::MenuItem* item);

void RavuSearchVocabulary(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char text[RZ_MAX_WORD + 1];
    snprintf(text, sizeof text, "%s", g_search_word);
    int length = 0;
    const int ok =
        vocab::EditTextBuffer(RZ_MAX_WORD, text, &length, ui::PromptText(ui::PROMPT_ENTER_WORD_TO_FIND), 0, nullptr, 0);
    if (ok && length > 0) vocab::VocabSearchMenu(text);
    ui::MenuEnd();
}

const ui::MenuItem kRavuResultItems[] = {
    {mi_rz_ok, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {RavuSearchVocabulary, -1, 1, ui::KeyAt(4, 0), 8, ui::PROMPT_EXPANDED_VOCABULARY_SEARCH},
};
const ui::MenuTab kRavuResultMenu = {0, kRavuResultItems};

void mi_rz_ok(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        const ui::MenuTab* table = ui::MenuCurrentTable();
        if (!FRAME_CHECK(table && table->menu_ptr[0].opt_fn == mi_rz_ok)) return;
        if (g_search_found) RavuShowMatches(g_search_word);
        return;
    }
    ui::MenuOk(action, key, item);
}

// The number of paths in the word's list.
int PathCount(const char* word) {
    char* list = nullptr;
    const int n = RavuFindWord(word, static_cast<int>(strlen(word)), &list);
    if (n < 0 || !list) return 0;
    int paths = n > 0 ? 1 : 0;
    for (int i = 0; i < n; ++i) paths += static_cast<uint8_t>(list[i]) == RZ_ITEM_SEPARATOR ? 1 : 0;
    frame::BufFree(&list);
    return paths;
}

// Shows the result menu of the word (lower case, 1 to 32 characters).
void RunResultMenu(const char* word) {
    snprintf(g_search_word, sizeof g_search_word, "%s", word);
    const int paths = PathCount(g_search_word);
    g_search_found = paths > 0;
    plat::trace("ravu", "search \"%s\" paths %d", plat::trace_quoted(g_search_word, {.latin1 = true}).c_str(), paths);
    const char* title = ui::MenuTitleText(
        ui::PromptText(g_search_found ? ui::PROMPT_MATCHING_SEQUENCES_FOR : ui::PROMPT_NO_MATCHES_FOUND), g_search_word);
    // The fifth row of cells covers the buttons' row: the menu then keeps only OK.
    const int count = paths >= RAVU_MATCH_ROWS ? 1 : ui::MenuCount(kRavuResultItems);
    ui::MenuRunLoop(&kRavuResultMenu, count, title, 0, 1, 0);
    g_search_word[0] = 0;
    g_search_found = false;
}

bool VocabularyChanged() {
    using vocab::DbDirty;
    return DbDirty[vocab::DIRTY_SEQ] || DbDirty[vocab::DIRTY_SPELL] || DbDirty[vocab::DIRTY_PAGE] ||
           DbDirty[vocab::DIRTY_ACT] || DbDirty[vocab::DIRTY_KEYS];
}

}  // namespace

void RavuZeravSearch() {
    char word[RZ_MAX_WORD + 1] = "";
    uint8_t state[vocab::SCREEN_STATE_SIZE];
    vocab::SaveScreenState(state);
    if ((frame::status.RZManualUpd == 0 && VocabularyChanged()) || frame::status.RZNeedsBuilt) {
        vocab::SaveAllData(0, 1, 0, 0);
        // With manual updates the save leaves an index it could not read unbuilt: the search
        // builds it, so that it does not search an empty index.
        if (frame::status.RZNeedsBuilt) RavuRebuild(nullptr);
    }
    int length = 0;
    const int ok =
        vocab::EditTextBuffer(RZ_MAX_WORD, word, &length, ui::PromptText(ui::PROMPT_ENTER_WORD_TO_FIND), 0, nullptr, 0);
    if (ok && length > 0) {
        word[std::min(length, RZ_MAX_WORD)] = 0;
        size_t n = strlen(word);
        while (n > 0 && (word[n - 1] == ' ' || static_cast<uint8_t>(word[n - 1]) == 0xA0)) word[--n] = 0;
        frame::strlwr(word);
        if (n > 0) RunResultMenu(word);
    }
    if (!ui::MenuActive()) vocab::RestoreScreenState(state);
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// The result menu of a word the opener puts into the index for the time of the audit, with two
// paths (an icon sequence; an icon that links to a page and the page's key), and of a word
// the index does not hold.
void AuditRavuFound() {
    const uint8_t list[] = {18, 19, RZ_ITEM_SEPARATOR, 20, RZ_PAGE_KEY, 7, 2, 0x24};
    const bool dirty = vocab::DbDirty[vocab::DIRTY_RAVU];
    const bool added = RavuInsert("zzdog", 5, list, static_cast<int>(sizeof list)) == 1;
    RunResultMenu("zzdog");
    if (added) RavuDelete("zzdog", 5);
    vocab::DbDirty[vocab::DIRTY_RAVU] = dirty;
}
void AuditRavuNone() { RunResultMenu("zzqx"); }
TOLVERN_MENU_AUDIT(kRavuResultMenu, "", AuditRavuFound);
TOLVERN_MENU_AUDIT(kRavuResultMenu, "none", AuditRavuNone);

}  // namespace

}  // namespace vocabfiles
