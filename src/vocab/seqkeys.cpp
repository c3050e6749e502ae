// Drawing the icon-sequence keys of communication mode from the record database, with a cache
// of what each grid place shows so that only changed keys are redrawn.
#include "seqkeys.h"

#include <cstring>
#include <strings.h>

#include "dbase.h"
#include "keys.h"
#include "page.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "ui/display_keys.h"
#include "vocabfiles/VocMask.h"

namespace vocab {

using frame::status;

namespace {

// The record last drawn at every grid place; all zero at start and after ClearKeyCache. A
// zeroed record never equals a built one (a built record's colour word is never 0 with row and
// column 0 and a key type set), so a zeroed place is always drawn.
ui::KeyDef KeyDrawCache[KEY_CACHE_ROWS][KEY_CACHE_COLUMNS];
static_assert(sizeof(ui::KeyDef) >= KEY_COMPARE_BYTES, "the compared bytes lie inside a record");

int drawn_last = 0;

// The location table outlives no call; it is larger than a scratch buffer (an entry for every
// value a key byte can take), so it has storage of its own. Drawing never re-enters here.
DbLocTable location_table;

constexpr uint8_t CATEGORY_KEY = 0xC4;
constexpr int TOOL_KEY_STATE = 16;

bool ActivityRowAtTop() {
    const int locations = status.Locations;
    return (locations == 1 || locations == 5 || locations == 7) && bIsActRowKey(0);
}

// Copies at most n bytes of text (stopping at its NUL) into out, which holds n + 1.
void CopyText(char* out, size_t n, const char* text) {
    size_t i = 0;
    if (text)
        for (; i < n && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
}

// Draws the key when it differs from what the place shows, and remembers it.
void DrawCached(const ui::KeyDef& key, int label_mode, plat::DC* dc) {
    if (key.row < 0 || key.row >= KEY_CACHE_ROWS || key.column < 0 || key.column >= KEY_CACHE_COLUMNS) return;
    ui::KeyDef& cached = KeyDrawCache[key.row][key.column];
    if (memcmp(&cached, &key, KEY_COMPARE_BYTES) == 0) return;
    ui::DrawKeyKept(&key, label_mode, dc);
    memcpy(&cached, &key, sizeof key);
    ++drawn_last;
    if (plat::trace_enabled())
        plat::trace("seqkeys", "key %02X mark %d style %d icon \"%.*s\" label \"%.*s\"", key.row * 16 + key.column,
                    key.defined, key.defined ? 0 : key.empty_style, static_cast<int>(sizeof key.icon), key.icon,
                    static_cast<int>(sizeof key.label), key.label);
}

// A fresh record for a grid place: every byte zero first (the cache compares raw bytes, text
// tails included), then the defaults of key drawing.
void NewKey(ui::KeyDef* key, int row, int column, int prediction_mode) {
    memset(key, 0, sizeof *key);
    ui::KeyDefInit(key);
    key->empty_style = prediction_mode;
    key->row = row;
    key->column = column;
    key->keytype = status.Locations;
}

}  // namespace

void MarkAllKeysChanged() { memset(pageState.KeyChangedFlags, 1, sizeof pageState.KeyChangedFlags); }

void ClearKeyCache() { memset(KeyDrawCache, 0, sizeof KeyDrawCache); }

int SeqKeysDrawnLast() { return drawn_last; }

const ui::KeyDef* SeqKeyCached(int row, int column) {
    if (row < 0 || row >= KEY_CACHE_ROWS || column < 0 || column >= KEY_CACHE_COLUMNS) return nullptr;
    return &KeyDrawCache[row][column];
}

void DrawSeqKeys(int force, int noBlanking, int noMasking, int predictionMode, plat::DC* dc,
                 const uint8_t* stateTable) {
    drawn_last = 0;
    if (status.Locations == 0) {
        frame::AssertFailed("status.Locations", __FILE__, __LINE__);
        return;
    }
    int rows = 0, columns = 0;
    GetGridSize(status.Locations, &rows, &columns);
    if (rows > KEY_CACHE_ROWS) rows = KEY_CACHE_ROWS;
    if (columns > KEY_CACHE_COLUMNS) columns = KEY_CACHE_COLUMNS;
    const int current_mode = frame::IconPredMode();
    const int mode = predictionMode == -1 ? current_mode : predictionMode;

    // Which view: the sequence entered so far, the theme's icons, or the first icons.
    DbLocTable& table = location_table;
    memset(&table, 0, sizeof table);
    uint8_t prefix[language::SEQ_MAX_ICONS + 1] = {};
    int prefix_len = 0;
    bool first_icon_view = false;
    const int seq_len = language::seqState.SeqLength < 0                          ? 0
                        : language::seqState.SeqLength > language::SEQ_MAX_ICONS ? language::SEQ_MAX_ICONS
                                                                         : language::seqState.SeqLength;
    const int state = language::seqState.SeqState;
    if (seq_len > 0 && (force || state == language::SEQ_PREFIX || state == language::SEQ_COMPLETE_PREFIX)) {
        memcpy(prefix, language::seqState.SeqBuffer, seq_len);
        prefix_len = seq_len;
        DbFindFirst(prefix, prefix_len, &table, 1);
        // The spelling area's records of the sequence only add the "can go on" flag.
        uint8_t spelled[language::SEQ_MAX_ICONS + 1];
        spelled[0] = '0';
        memcpy(spelled + 1, prefix, prefix_len);
        DbFindFirst(spelled, prefix_len + 1, &table, 2);
    } else if (status.Theme > 0) {
        const int32_t theme[4] = {status.ThemeIcon1, status.ThemeIcon2, status.ThemeIcon3, status.ThemeIcon4};
        prefix_len = status.Theme > 4 ? 4 : int32_t(status.Theme);
        for (int i = 0; i < prefix_len; ++i) prefix[i] = static_cast<uint8_t>(theme[i]);
        DbFindFirst(prefix, prefix_len, &table, 1);
    } else {
        DbGatherLocations(&table);
        first_icon_view = true;
    }

    const bool masking = !frame::bHalted.load() && !noMasking && status.VocabMasking != 0;
    if (masking && vocabfiles::maskState.bMaskedIconTableStale.load()) vocabfiles::BuildMaskedIconTable();
    const bool shaded = vocabfiles::maskState.bMaskShaded.load() != 0;
    // The category records of the middle of a sequence: [196, prefix, icon], at most 5 icons.
    const bool categories = status.DoMidSeqCats != 0 && prefix_len + 1 <= language::SEQ_MAX_ICONS;

    const int first_row = ActivityRowAtTop() ? 1 : 0;
    for (int row = first_row; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int slot = row * 16 + column;
            const KeyRecord& rec = keysState.KeyGrid[slot];
            if (bIsActRowKey(slot)) continue;
            const char* contents = rec.Contents;
            const bool tool = contents[0] != 0;
            const int icon = rec.Icon;

            ui::KeyDef key;
            NewKey(&key, row, column, mode);
            key.color = rec.ColorWord();

            bool masked = false;
            if (masking) {
                if (tool)
                    masked = rec.bMasked == 1;
                else if (icon < 0 || icon >= KEY_ICONS)
                    masked = false;
                else if (first_icon_view)
                    masked = vocabfiles::FirstIconMask[slot] != 0;
                else if (prefix_len == 1 && IconKeyLocation(prefix[0]) >= 0)
                    masked = vocabfiles::MaskedIconTable[IconKeyLocation(prefix[0])][slot] != 0;
                else
                    masked = !vocabfiles::IconLeadsToUnmasked(icon);
            }

            if (!noBlanking && (rec.Hidden != 0 || (masked && !shaded))) {
                // Nothing of the key shows: a white key without picture or label.
                key.color = 0x00FFFFFF;
                key.defined = 0;
                key.empty_style = rec.Hidden != 0 ? ui::EMPTY_BLANK
                                  : current_mode == ui::EMPTY_BLANK ? ui::EMPTY_BLANK
                                                                    : ui::EMPTY_WHITE;
                pageState.KeyMaskedFlags[slot] = 1;
                pageState.KeyChangedFlags[slot] = 0;
                DrawCached(key, 0, dc);
                continue;
            }
            pageState.KeyMaskedFlags[slot] = 0;

            int label_mode = 0;
            if (tool) {
                if (rec.Label[0])
                    CopyText(key.label, KEY_LABEL_MAX, rec.Label);
                else
                    CopyText(key.label, KEY_LABEL_MAX, contents);
                CopyText(key.icon, ui::KEY_ICON_SIZE - 1, rec.IconFile);
                if (stateTable) {
                    pageState.KeyChangedFlags[slot] = TOOL_KEY_STATE;
                    key.defined = stateTable[slot] & 3;
                } else {
                    pageState.KeyChangedFlags[slot] = masked ? 0 : 1;
                    key.defined = masked ? 0 : 2;
                }
            } else {
                if (icon < 0 || icon >= KEY_ICONS) continue;
                const DbLocEntry& entry = table.entry[icon];
                const int st = stateTable ? stateTable[slot] : entry.flags;
                pageState.KeyChangedFlags[slot] = static_cast<uint8_t>(st);
                const int mark = st & 3;
                key.defined = mark;
                label_mode = (st & ~3) == 4 ? 1 : (st & ~3) == 8 ? 2 : 0;
                if (shaded && mark == 0) {
                    key.color = (key.color & 0xFF000000u) | 0x00FFFFFFu;
                } else {
                    CopyText(key.label, KEY_LABEL_MAX, entry.label);
                    if (entry.icon[0]) {
                        CopyText(key.icon, DB_MAX_ICON_NAME, entry.icon);
                    } else {
                        CopyText(key.icon, ui::KEY_ICON_SIZE - 1, rec.IconFile);
                        if (strcasecmp(key.icon, "TEXTICON") == 0 && mark == 1)
                            CopyText(key.label, KEY_LABEL_MAX, rec.IconName);
                    }
                    if (st & LOC_HAS_ICON) key.color = entry.ColorWord();
                    if (categories && (status.DoFirstCats != 0 || prefix_len + 1 >= 3)) {
                        uint8_t cat[language::SEQ_MAX_ICONS + 2];
                        cat[0] = CATEGORY_KEY;
                        memcpy(cat + 1, prefix, prefix_len);
                        cat[prefix_len + 1] = static_cast<uint8_t>(icon);
                        char cat_icon[DB_MAX_ICON_NAME + 1] = {};
                        char cat_label[DB_MAX_LABEL + 1] = {};
                        uint32_t cat_colour = NO_COLOR;
                        if (DbReadRecord(1, cat, prefix_len + 2,
                                         {.iconName = cat_icon, .label = cat_label, .colour = &cat_colour}) >= 0) {
                            memset(key.icon, 0, sizeof key.icon);
                            memset(key.label, 0, sizeof key.label);
                            CopyText(key.icon, DB_MAX_ICON_NAME, cat_icon);
                            CopyText(key.label, KEY_LABEL_MAX, cat_label);
                            if ((cat_colour & 0x00FFFFFFu) != 0x00FFFFFFu) key.color = cat_colour;
                            label_mode = 1;
                        }
                    }
                }
                if (shaded && masked) {
                    key.defined = 0;
                    key.color = (key.color & 0xFF000000u) | 0x00FFFFFFu;
                    // On the masking screen a masked key shows the grey checker, as masked page
                    // keys do there, so that the teacher tells masked keys from shown ones.
                    if (vocabfiles::maskState.bMaskingScreen) key.empty_style = ui::EMPTY_GREYED;
                }
            }
            key.reserved = label_mode;
            DrawCached(key, label_mode, dc);
        }
    }
    plat::trace("seqkeys", "drawn %d", drawn_last);
}

}  // namespace vocab
