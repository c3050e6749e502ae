// The icon-sequence bar of the status strip and the text a key shows in place of its icon.
#include "seq_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dbase.h"
#include "icon.h"
#include "store.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/function.h"
#include "language/wp_displ.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace vocab {

namespace {

constexpr int SEQ_TOP = 73;
constexpr int SEQ_BOTTOM = 134;
constexpr int SLOT_WIDTH = 74;
// With slots at 4, 78, 152, 226 and 300, the next would start at 374 and fail the test, so a loop
// bounded by this limit stays within the five entries of slot_icon.
constexpr int SLOT_LIMIT = 374;   // a slot must start left of this

// The icon code each slot shows; logic thread only.
uint8_t slot_icon[SEQ_SLOTS] = {SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY};

int SlotX(int i) { return 4 + SLOT_WIDTH * i; }

// Removes trailing blanks in place.
void TrimRight(char* text) {
    // A text of nothing but blanks becomes empty; the n > 0 test stops the scan before it reads in
    // front of the buffer.
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
}

// The parameter is unsigned because it indexes the attribute table: a label byte of 0x80 or more
// held in a signed char would give a negative index.
bool IsLead(uint8_t c) { return (language::FunctionAttr[c] & language::FA_LEAD) != 0; }
bool isfunc(uint8_t c) { return (language::FunctionAttr[c] & language::FA_FUNCTION) != 0; }

// The name box under a slot's icon: the key's label in the small bitmap font on yellow.
void DrawNameBox(int icon_x, const char* label) {
    int n = static_cast<int>(strlen(label));
    // The copy below has room for DB_MAX_LABEL characters and the NUL, so a longer label is cut
    // here.
    if (!FRAME_CHECK(n <= vocab::DB_MAX_LABEL)) n = vocab::DB_MAX_LABEL;
    char text[vocab::DB_MAX_LABEL + 1];
    memcpy(text, label, static_cast<size_t>(n));
    text[n] = 0;
    // Centres the text at 8 pixels a character: a label of 4 characters takes 32, leaving (74 -
    // 32) / 2 = 21 pixels before it.
    const int x0 = icon_x + (SLOT_WIDTH - 8 * n) / 2;
    ui::FillRectColor(x0 - 1, 97, x0 + 8 * n + 1, 111, ui::YELLOW);
    ui::Draw3DFrame(x0 - 5, 93, 8 * n + 10, 22);
    ui::DrawBitmapText(x0, 98, ui::YELLOW, ui::BLACK, ui::FONT_SM, text, plat::SRCCOPY);
}

// One slot of a key icon (code 0 to 143).
void DrawIconSlot(int i, const uint8_t* icons, int count) {
    const uint8_t code = icons[i];
    const int slot_x = SlotX(i), x = slot_x + 5;

    vocab::IconKeyLookInfo key{};
    vocab::IconKeyLook(code, &key);
    // Both fields are read as C strings further down, so their last bytes are forced to NUL.
    key.label[sizeof key.label - 1] = 0;
    key.icon[sizeof key.icon - 1] = 0;
    uint32_t colour = key.color;

    // What a record gives: the record of the whole sequence (last icon) or of a category.
    char rec_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
    char rec_label[vocab::DB_MAX_LABEL + 1] = "";
    char rec_message[vocab::DB_MAX_LABEL + 1] = "";
    bool whole_found = false, category_found = false;
    // Only the last slot stands for the whole sequence, so only there is the record of all count
    // icons looked up.
    if (i == count - 1) {
        char* message = nullptr;
        uint32_t c = colour;
        if (vocab::DbReadRecord(vocab::SEQ_AREA, icons, count,
                                {.message = &message, .iconName = rec_icon, .label = rec_label, .colour = &c}) >= 0) {
            whole_found = true;
            colour = c;
            if (message) snprintf(rec_message, sizeof rec_message, "%s", message);
        }
        // The message buffer is this function's to free, and it is freed even when the read
        // reports failure.
        if (message) frame::BufFree(&message);
    }
    // The key is 196 followed by the icons up to this slot: for i = 1 that is 196, icons[0],
    // icons[1], so i + 2 = 3 bytes. The first slot needs DoFirstCats as well.
    if (frame::status.DoMidSeqCats && i < 4 && (i > 0 || frame::status.DoFirstCats)) {
        uint8_t key_bytes[SEQ_SLOTS + 1];
        key_bytes[0] = 196;
        memcpy(key_bytes + 1, icons, static_cast<size_t>(i + 1));
        char cat_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
        char cat_label[vocab::DB_MAX_LABEL + 1] = "";
        uint32_t c = colour;
        if (vocab::DbReadRecordInto(vocab::SEQ_AREA, key_bytes, i + 2,
                                    {.iconName = cat_icon, .label = cat_label, .colour = &c}) >= 0) {
            // A category record overrides the whole sequence's record, even with an empty icon or
            // label. Reading into separate buffers keeps the earlier values when no category is
            // found.
            category_found = true;
            colour = c;
            memcpy(rec_icon, cat_icon, sizeof rec_icon);
            memcpy(rec_label, cat_label, sizeof rec_label);
        }
    }

    const bool record_icon = (whole_found || category_found) && rec_icon[0];
    // slot_icon holds only the key code, not the picture drawn, so a slot with a record's icon
    // can't be matched against it and is drawn on every call.
    if (!record_icon && slot_icon[i] == code) return;

    const char* icon = key.icon;
    // A category's icon is shown regardless of ShowEmbellished; the whole sequence's icon needs
    // that setting.
    if (record_icon && (frame::status.ShowEmbellished || category_found)) icon = rec_icon;

    if (strcmp(icon, "TEXTICON") != 0) {
        if (colour & ui::RGB_MASK) ui::FillRectColor(x, SEQ_TOP, slot_x + 77, 133, colour);
        ui::DrawKeyIcon(x, SEQ_TOP, icon, (colour & ui::COLOR_FILL) ? 1 : 0, 1, -1, nullptr, colour);
    } else {
        // The text comes from the record's label, else from the whole sequence's message in the
        // last slot, else from the key's own label.
        char label[vocab::DB_MAX_LABEL + 1];
        if ((whole_found || category_found) && rec_label[0])
            snprintf(label, sizeof label, "%s", rec_label);
        else if (whole_found && i == count - 1)
            snprintf(label, sizeof label, "%s", rec_message);
        else
            snprintf(label, sizeof label, "%s", key.label);
        TrimRight(label);
        char text[ui::BUF256];
        KeyLabelShownText(label, text, sizeof text);
        ui::FillRectColor(x, SEQ_TOP, slot_x + 77, 133, colour);
        ui::DrawTextInRect(colour, ui::ContrastTextColor(colour), 7, text, plat::Rect{x, SEQ_TOP, slot_x + 78, 134},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, 2);
    }
    // The name box keeps the key's own label even when a record supplied the picture.
    if (frame::status.ShowIconNames) DrawNameBox(x, key.label);
    slot_icon[i] = code;
}

}  // namespace

// The text a text cell shows for a label: a label naming a function shows the function's
// name with its "-" as line breaks; a label holding function elements elsewhere shows their
// display text.
void KeyLabelShownText(const char* label, char* out, size_t size) {
    // Makes the early return below leave an empty string; size must be at least 1.
    out[0] = 0;
    const uint8_t first = static_cast<uint8_t>(label[0]);
    if (IsLead(first)) {
        const uint8_t code = static_cast<uint8_t>(label[1]);
        // The range test must come before the code indexes CurrentFunctionNames.
        if (!isfunc(code) || code >= ui::FUNCTION_CODES) {
            // A record's label that names no function: the slot shows no text.
            plat::trace("keys", "label names no function: 0x%02X", code);
            return;
        }
        const char* name = ui::CurrentFunctionNames[code] ? ui::CurrentFunctionNames[code] : "";
        snprintf(out, size, "%s", name);
        // The breaks are put into the copy, leaving the shared name table unchanged.
        for (char* p = out; *p; ++p)
            if (*p == '-') *p = '\n';
        return;
    }
    for (const char* p = label; *p; ++p) {
        if (IsLead(static_cast<uint8_t>(*p))) {
            char shown[vocab::DB_MAX_LABEL + 1];
            // Converts the label from its start, not from p, so the ordinary characters before the
            // element are kept.
            vocab::FunctionParamText(label, vocab::DB_MAX_LABEL, shown, 0);
            snprintf(out, size, "%s", shown);
            return;
        }
    }
    snprintf(out, size, "%s", label);
}

void DrawSequenceBar(const uint8_t* icons, int count, int full) {
    // Returning before the request is cleared leaves it pending for the first call that can draw.
    if (ui::statusStrip.SeqBarSuppress || frame::status.VocabMasking) return;
    // A null sequence counts as empty, so the last loop wipes whatever slots are still filled.
    if (!icons) count = 0;
    if (full || ui::statusStrip.SeqBarRedrawRequest) {
        ui::statusStrip.SeqBarRedrawRequest = 0;
        // No key icon has the code SEQ_SLOT_EMPTY, so after this no slot matches and each is drawn
        // again.
        if (full) std::fill(std::begin(slot_icon), std::end(slot_icon), SEQ_SLOT_EMPTY);
        if (language::wpDisplay.bPredListShown)
            ui::FillRectColor(13, SEQ_TOP, 665, SEQ_BOTTOM, ui::WHITE);
        else
            ui::FillRectColor(4, SEQ_TOP, 384, SEQ_BOTTOM, ui::WHITE);
    }
    for (int i = 0; i < count && SlotX(i) < SLOT_LIMIT; ++i) {
        const uint8_t code = icons[i];
        if (code == SEQ_DEPENDENT) {
            ui::DrawKeyIcon(SlotX(i) + 5, SEQ_TOP, "DEPSEQ", 0, 1, -1, nullptr, ui::WHITE);
            slot_icon[i] = code;
        } else if (code < SEQ_KEY_ICONS) {
            DrawIconSlot(i, icons, count);
        }
    }
    // A negative count starts at slot 0; a count of 5 or more leaves nothing to clear.
    for (int i = std::max(count, 0); i < SEQ_SLOTS; ++i) {
        if (slot_icon[i] == SEQ_SLOT_EMPTY) continue;
        ui::FillRectColor(SLOT_WIDTH * i + 9, SEQ_TOP, SLOT_WIDTH * i + 82, SEQ_BOTTOM, ui::WHITE);
        slot_icon[i] = SEQ_SLOT_EMPTY;
    }
}

}  // namespace vocab
