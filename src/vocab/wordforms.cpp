// The forms of a word: building them from grammar keys and rule records, and storing the
// chosen ones. The chooser screen is in wordforms_chooser.cpp.
#include "ui/prompts.h"
#include "wordforms.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "keys.h"
#include "language/sequicon.h"
#include "page.h"
#include "platform/trace.h"
#include "store.h"
#include "ui/menu.h"
#include "ui/texts.h"

namespace vocab {

namespace {

constexpr int BUFFER_GRAMMAR_KEY = 174;   // scratch buffer caller ids
constexpr int BUFFER_RULE_RECORD = 177;

// For these three layouts the search starts at row 1, so a key in slots 0 to 15 is never taken for
// a grammar key there.
int FirstGridRow() {
    const int locations = frame::status.Locations;
    return locations == 1 || locations == 5 || locations == 7 ? 1 : 0;
}

// Calls fn(slot) for every grammar key of icon last, row by row over the current grid.
template <typename Fn>
void ForEachGrammarKey(int last, Fn fn) {
    // The limits keep slots apart and in range: with more than 16 columns, row * 16 + column would
    // run into the next row, and with 7 rows the highest slot is 6 * 16 + 15 = 111.
    int rows = 0, columns = 0;
    GetGridSize(frame::status.Locations, &rows, &columns);
    if (rows > 7) rows = 7;
    if (columns > 16) columns = 16;
    for (int row = FirstGridRow(); row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const int slot = row * 16 + column;
            const KeyRecord& key = keysState.KeyGrid[slot];
            const char* contents = key.Contents;
            // A key with contents of its own is an ordinary key even if it is marked dependent, so
            // it offers no form.
            if (contents[0] || key.IsDependent != 1 || key.DependsOn != last) continue;
            // Callers narrow the icon to one byte of a sequence, so a negative or too large value
            // has to be dropped here.
            if (key.Icon < 0 || key.Icon >= KEY_ICONS) continue;
            // False from fn ends the whole walk, not just the current row.
            if (!fn(slot)) return;
        }
}

// The rule of a form read from its record, applied to the word, fills the next entry. False
// when the rule is absent or cannot be applied.
bool FillEntry(FormEntry& e, const uint8_t* seq, int seqLen, const uint8_t* ruleKey, int ruleLen, const char* word,
               int wordLength, int callerId, uint32_t* keyColour) {
    // The read allocates this text and leaves it to us; it is released at the end whether or not
    // the form could be built.
    char* rule = nullptr;
    uint32_t colour = NO_COLOR;
    uint8_t font[4] = {};
    int mark_a = 0, mark_b = 0;
    char icon[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    const int n = DbReadRecord(SEQ_AREA, ruleKey, ruleLen,
                               {.message = &rule, .iconName = icon, .label = label, .colour = &colour,
                                .fontDef = font, .markA = &mark_a, .markB = &mark_b});
    bool ok = false;
    if (n >= 0 && rule) {
        // The rule is applied in a scratch buffer, so an entry is touched only after success. When
        // a rule fails, the caller's entry stays empty and can take the next form.
        char* buffer = static_cast<char*>(frame::BufAlloc(callerId, FORM_TEXT_SIZE));
        if (!buffer) {
            frame::AssertFailed("dw", __FILE__, __LINE__);
        } else {
            // The length is forced into 0 to 254: a negative one counts as an empty word and a
            // word of 300 characters is cut to 254, which leaves room for the terminator.
            int length = wordLength < 0 ? 0 : wordLength > FORM_TEXT_SIZE - 2 ? FORM_TEXT_SIZE - 2 : wordLength;
            memcpy(buffer, word, static_cast<size_t>(length));
            buffer[length] = 0;
            // An empty result is refused as well, because an entry whose text begins with a NUL
            // ends the table and would hide the forms after it.
            if (language::ResolveMessageText(buffer, &length, FORM_TEXT_SIZE, rule) != 0 && length > 0) {
                e = FormEntry{};
                memcpy(e.seq, seq, static_cast<size_t>(seqLen));
                e.seqLen = static_cast<uint32_t>(seqLen);
                memcpy(e.text, buffer, static_cast<size_t>(length));
                e.text[length] = 0;
                e.textLen = static_cast<uint32_t>(length);
                memcpy(e.icon, icon, sizeof e.icon);
                memcpy(e.label, label, sizeof e.label);
                // A grammar key brings its own colour from the grid; a rule record passes null
                // here and gets the colour stored with the record.
                e.colour = keyColour ? *keyColour : colour;
                memcpy(e.font, font, sizeof font);
                e.markA = static_cast<uint32_t>(mark_a);
                e.markB = static_cast<uint32_t>(mark_b);
                ok = true;
            }
            frame::BufFree(&buffer);
        }
    }
    if (rule) frame::BufFree(&rule);
    return ok;
}

// The message of the exact record of a sequence and the find's bits.
int StoredMessage(int area, const uint8_t* seq, int n, std::string* message) {
    // The value 2 in the result says that a record with exactly this key exists, and 3 that longer
    // keys begin with it too. An absent record leaves the message empty, so callers need the bits
    // to tell it from an empty one.
    const int bits = DbFindRecord(area, seq, n);
    message->clear();
    if (bits & 2) {
        char* text = nullptr;
        const int len = DbReadRecord(area, seq, n, {.message = &text});
        if (len > 0 && text) message->assign(text, static_cast<size_t>(len));
        if (text) frame::BufFree(&text);
    }
    return bits;
}

// The lookup is in SEQ_AREA even during an import, so a form already known there starts unselected
// whatever its text. Outside an import a new form starts as FORM_ERASE, which changes nothing if
// left so, because StoreWordForms skips an erase when the sequence has no record.
uint32_t StartState(const FormEntry& e, int toImportArea) {
    std::string stored;
    if (StoredMessage(SEQ_AREA, e.seq, static_cast<int>(e.seqLen), &stored) & 2) {
        if (toImportArea) return FORM_NOTHING;
        return stored == std::string(e.text, e.textLen) ? FORM_STORE : FORM_ERASE;
    }
    return toImportArea ? FORM_STORE : FORM_ERASE;
}

// A text for a question: as its display text, cut with "..." to FORM_QUOTE_MAX characters.
std::string Quote(const std::string& text) {
    char out[FORM_QUOTE_MAX + 1];
    FunctionParamText(text.c_str(), FORM_QUOTE_MAX, out, 0);
    return out;
}

// The caller chooses replace from a lookup it has just made; it must be true only when the exact
// record exists.
int Write(int area, const FormEntry& e, bool replace) {
    const RecordParts parts{.message = e.text,
                            .messageLen = static_cast<int>(e.textLen),
                            .iconName = e.icon,
                            .label = e.label,
                            .recorded = 0,
                            .colour = e.colour,
                            .fontDef = e.font,
                            .markA = static_cast<int>(e.markA),
                            .markB = static_cast<int>(e.markB)};
    const int n = static_cast<int>(e.seqLen);
    return replace ? DbReplaceRecord(area, e.seq, n, parts) : DbWriteRecord(area, e.seq, n, parts);
}

}  // namespace

// A blank goes before each name but the first, so one icon gives a bare name and n = 0 an empty
// string.
std::string SequenceIconNames(const uint8_t* seq, int n) {
    std::string names;
    for (int i = 0; i < n; ++i) {
        if (i) names += ' ';
        names += std::string(IconLabel(seq[i])).substr(0, DB_MAX_ICON_NAME);
    }
    return names;
}

// The grid is tried first and the records only when no key was found. Whether a grammar key's rule
// exists is not checked, so a 1 here does not promise that BuildWordForms will fill an entry.
int HasWordForms(int n, const uint8_t* s) {
    if (n < 1 || !s) return 0;
    const int last = s[n - 1];
    bool found = false;
    ForEachGrammarKey(last, [&](int) {
        found = true;
        return false;
    });
    if (found) return 1;
    const uint8_t key[2] = {FORM_RULE_KEY, static_cast<uint8_t>(last)};
    return DbFindFirst(key, 2, nullptr, SEQ_AREA) > 0 ? 1 : 0;
}

// The table is cleared before the arguments are checked, so even a refused call leaves one that
// readers see as empty.
int BuildWordForms(const uint8_t* s, int n, const char* word, int wordLength, FormEntry* table, int toImportArea) {
    for (int i = 0; i < MAX_FORMS; ++i) table[i] = FormEntry{};
    if (n < 1 || n > DB_MAX_ICONS || !s || !word) return 0;
    const uint8_t last = s[n - 1];
    int count = 0;

    // Grammar keys: the last icon replaced by the key's icon.
    ForEachGrammarKey(last, [&](int slot) {
        // With 35 entries filled, table[count] would lie behind the table, so the walk ends.
        if (count >= MAX_FORMS) return false;
        uint8_t seq[DB_MAX_ICONS];
        memcpy(seq, s, static_cast<size_t>(n - 1));
        const uint8_t g = static_cast<uint8_t>(int(keysState.KeyGrid[slot].Icon));
        seq[n - 1] = g;
        // For s = [10, 20, 30] and a key with icon 45 the form's sequence is [10, 20, 45] and its
        // rule is read from [240, 45, 30].
        const uint8_t rule[3] = {GRAMMAR_RULE_KEY, g, last};
        uint32_t colour = keysState.KeyGrid[slot].ColorWord();
        if (FillEntry(table[count], seq, n, rule, 3, word, wordLength, BUFFER_GRAMMAR_KEY, &colour)) ++count;
        return true;
    });

    // Rule records [241, L, r1 ...]: the keys first, since reading records moves no search
    // cursor but the rules are read one by one.
    const uint8_t prefix[2] = {FORM_RULE_KEY, last};
    std::vector<std::vector<uint8_t>> rules;
    if (DbFindFirst(prefix, 2, nullptr, SEQ_AREA) > 0) {
        uint8_t key[DB_MAX_KEY];
        int len = 0;
        // A key of just the two prefix bytes names no icon to put in place of the last one and is
        // passed over.
        while (DbFindNext(prefix, 2, key, &len) > 0)
            if (len > 2) rules.emplace_back(key, key + len);
    }
    for (const auto& rule : rules) {
        if (count >= MAX_FORMS) break;
        // The rule's icons follow the first n - 1 icons of s. With n = 3 and the rule key [241, L,
        // r1, r2] that gives 3 - 1 + 4 - 2 = 4 icons. The check below has to come before the
        // copying, since seq holds no more than DB_MAX_ICONS.
        const int form_len = n - 1 + static_cast<int>(rule.size()) - 2;
        if (form_len > DB_MAX_ICONS) continue;
        uint8_t seq[DB_MAX_ICONS];
        memcpy(seq, s, static_cast<size_t>(n - 1));
        memcpy(seq + n - 1, rule.data() + 2, rule.size() - 2);
        if (FillEntry(table[count], seq, form_len, rule.data(), static_cast<int>(rule.size()), word, wordLength,
                      BUFFER_RULE_RECORD, nullptr))
            ++count;
    }

    // The states are set once both sources have been read, by comparing each finished text with
    // what is stored now.
    for (int i = 0; i < count; ++i) table[i].state = StartState(table[i], toImportArea);
    plat::trace("forms", "built %d", count);
    return count;
}

FormsStored StoreWordForms(FormEntry* table, int toImportArea, const FormsDialog& dialog) {
    FormsStored result;
    const int area = toImportArea ? ALT_AREA : SEQ_AREA;
    for (int i = 0; i < MAX_FORMS; ++i) {
        FormEntry& e = table[i];
        if (!e.text[0]) break;
        if (e.state == FORM_NOTHING) continue;
        const int n = static_cast<int>(e.seqLen);
        const std::string form(e.text, e.textLen);
        std::string stored;
        // The record is looked up anew for each entry, because an earlier entry with the same
        // sequence may have written or erased it in this same run.
        const int bits = StoredMessage(area, e.seq, n, &stored);
        const std::string names = SequenceIconNames(e.seq, n);

        if (e.state == FORM_ERASE) {
            // With no record there is nothing to erase. A record that also begins longer sequences
            // (bits 3) is left in place, without a notice.
            if (bits != 2) continue;
            if (!toImportArea && stored != form) {
                char text[ui::MAX_MSGBOX_LEN + 1];
                snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERASE_STORED), Quote(stored).c_str(), names.c_str());
                // A dialog without an ask function counts as No, so a differing record is never
                // erased unasked outside an import.
                if (!dialog.ask || !dialog.ask(text)) continue;
            }
            if (DbDeleteRecord(area, e.seq, n) == DB_OK) ++result.erased;
            continue;
        }

        // Storing. An existing record of the same sequence is replaced in one step, so that
        // the old one stays when the new one does not fit.
        if (bits == 2 && stored != form && !toImportArea) {
            char text[ui::MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_REPLACE_STORED), Quote(stored).c_str(),
                     Quote(form).c_str(), names.c_str());
            if (!dialog.ask || !dialog.ask(text)) continue;
        }
        if (bits == 3) {
            // The sequence holds a record and begins longer ones: it keeps its record.
            if (stored != form) {
                ++result.refused;
                char text[ui::MAX_MSGBOX_LEN + 1];
                snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_NOT_STORED_LONGER), Quote(form).c_str(),
                         names.c_str());
                if (dialog.tell) dialog.tell(text);
            }
            continue;
        }
        // An exact record is rewritten even when its message equals the form, which brings its
        // icon, label, colour, font and marks up to date.
        const int r = Write(area, e, bits == 2);
        // A full area ends the run: later entries, erasures included, are not tried, and the
        // counts so far are still returned.
        if (r == DB_FULL) {
            result.full = true;
            break;
        }
        if (r == DB_OK) ++result.stored;
    }
    plat::trace("forms", "stored %d erased %d refused %d%s", result.stored, result.erased, result.refused,
                result.full ? " full" : "");
    return result;
}

FormsStored StoreWordForms(FormEntry* table, int toImportArea) {
    FormsDialog dialog;
    dialog.ask = [](const std::string& text) { return ui::message_box(ui::MB_YESNO, text.c_str()) == ui::MB_ANSWER_YES; };
    dialog.tell = [](const std::string& text) { ui::message_box(ui::MB_OK, text.c_str()); };
    const FormsStored result = StoreWordForms(table, toImportArea, dialog);
    // The notice comes once, after the loop, and covers all the entries that were left out.
    if (result.full) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
    }
    return result;
}

}  // namespace vocab
