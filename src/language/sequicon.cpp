// The icon-sequence engine: the sequence, its classification, themes, the dynamic activity,
// the mode switches of communication mode and the key preview. The pickers are in
// sequicon_entry.cpp, the text a message produces in sequicon_text.cpp.
#include "sequicon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/wp_displ.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "vocab/seq_bar.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"

namespace language {

constinit SequenceState seqState;

namespace {

constexpr int SPELL_PAGE = 1;
constexpr int DYNAMIC_ACTIVITY_KEY = '0';   // first key byte of a dynamic activity record
constexpr int SELECTION_KIND_SEQUENCE = 1;

bool previewing() { return seqState.bSeqPreview != 0; }

// The state a find result stands for: anything outside 0 to 3 counts as no match.
int find_state(int result) { return result >= SEQ_NO_MATCH && result <= SEQ_COMPLETE_PREFIX ? result : SEQ_NO_MATCH; }

// Classifies the icons of the sequence (without its marker).
int classify_icons() {
    if (seqState.SeqLength <= 0) return SEQ_NO_MATCH;
    return find_state(vocab::DbFindRecord(vocab::SEQ_AREA, seqState.SeqBuffer, seqState.SeqLength));
}

// The marker byte after the icons.
uint8_t marker() { return seqState.SeqBuffer[seqState.SeqLength]; }

// Whether vocabulary masking hides the key at a grid location (its mark is set by the grid
// drawing while masking is on; masking switched off lets masked keys be pressed).
bool key_masked(int location) {
    return frame::status.VocabMasking != 0 && location >= 0 && location < 112 && vocab::pageState.KeyMaskedFlags[location] != 0;
}

bool icon_masked(int icon) { return key_masked(vocab::IconKeyLocation(icon)); }

// The trace line of a press: the new state and the icons with the end or failure marker.
void trace_press() {
    char line[96];
    int n = snprintf(line, sizeof line, "state %d icons", seqState.SeqState);
    const int count = seqState.SeqLength + ((marker() == SEQ_END_ICON || marker() == SEQ_FAILED_ICON) ? 1 : 0);
    for (int i = 0; i < count && n > 0 && n < static_cast<int>(sizeof line); ++i)
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), " %d", seqState.SeqBuffer[i]);
    plat::trace("sequence", "%s", line);
}

// The preview flag for the duration of a scope, with the sequence bar left alone.
class PreviewScope {
public:
    PreviewScope() : flag_(seqState.bSeqPreview.exchange(1)), bar_(ui::statusStrip.SeqBarSuppress.exchange(1)) {}
    ~PreviewScope() {
        seqState.bSeqPreview = flag_;
        ui::statusStrip.SeqBarSuppress = bar_;
    }
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;

private:
    int32_t flag_, bar_;
};

// Drops the temporary activity and redraws the activity row.
void drop_temporary_activity() {
    vocab::actState.TempActivity = -1;
    vocab::actState.TempActFrame = -1;
    vocab::DrawActivityRow(0, 0);
}

}  // namespace

// ---------------------------------------------------------------- the sequence

void SeqUpdateState(int classify, int redraw) {
    if (!(wpDisplay.bPredListShown && frame::status.SequiconPred && !seqState.bSeqEntry))
        vocab::DrawSequenceBar(seqState.SeqBuffer, seqState.SeqLength, redraw);
    if (!frame::IconSequenceMode() || !classify) return;
    if (seqState.SeqLength == 0) {
        seqState.SeqState = SEQ_EMPTY;
    } else if (marker() == SEQ_FAILED_ICON) {
        seqState.SeqState = SEQ_NO_MATCH;
    } else {
        seqState.SeqState = classify_icons();
        if (seqState.SeqState == SEQ_COMPLETE_PREFIX && marker() == SEQ_END_ICON) seqState.SeqState = SEQ_COMPLETE;
    }
}

int SeqAddIcon(int icon) {
    if (icon == SEQ_END_ICON) {
        SeqUpdateState(0, 0);
        return seqState.SeqLength;
    }
    if (icon == SEQ_FAILED_ICON) {
        seqState.SeqBuffer[seqState.SeqLength] = SEQ_FAILED_ICON;
        SeqUpdateState(1, 0);
        seqState.SeqState = SEQ_NO_MATCH;
        return seqState.SeqLength;
    }
    if (icon < 0 || icon > 255) return -1;
    if (seqState.SeqLength >= SEQ_MAX_ICONS) {
        SeqUpdateState(0, 0);
        device::Rasp();
        return -1;
    }
    seqState.SeqBuffer[seqState.SeqLength++] = static_cast<uint8_t>(icon);
    seqState.SeqBuffer[seqState.SeqLength] = SEQ_ADDED_MARK;
    SeqUpdateState(1, 0);
    return seqState.SeqLength;
}

void SeqReset(int loadTheme, int keepRow, int redraw) {
    if (!previewing()) {
        vocab::actState.TempActivity = -1;
        vocab::actState.TempActFrame = -1;
        if (!keepRow && frame::IconSequenceMode() && !seqState.bSeqSubScreen && !ui::MenuActive()) vocab::DrawActivityRow(0, 0);
    }
    seqState.SeqLength = 0;
    seqState.SeqCatCount = 0;
    seqState.SeqBuffer[0] = SEQ_ADDED_MARK;
    const int theme = std::min<int>(frame::status.Theme, 4);
    if (loadTheme && theme > 0) {
        const int32_t icons[4] = {frame::status.ThemeIcon1, frame::status.ThemeIcon2, frame::status.ThemeIcon3,
                                  frame::status.ThemeIcon4};
        for (int i = 0; i < theme; ++i) seqState.SeqBuffer[i] = static_cast<uint8_t>(icons[i]);
        seqState.SeqLength = theme;
        seqState.SeqBuffer[theme] = SEQ_ADDED_MARK;
        seqState.SeqState = classify_icons();
    } else {
        seqState.SeqState = SEQ_EMPTY;
    }
    if (frame::IconSequenceMode() && redraw) vocab::RedrawKeys(0);
    SeqUpdateState(0, 1);
}

int SeqIconPress(int icon, int key, char** message, int* length, bool preview) {
    if (message) *message = nullptr;
    if (length) *length = 0;
    std::optional<PreviewScope> scope;
    if (preview && !previewing()) scope.emplace();
    preview = previewing();

    // After a failed or a complete sequence the next icon starts a new one (the end icon
    // after a complete sequence closes that one instead).
    if (seqState.SeqState == SEQ_NO_MATCH || (seqState.SeqState == SEQ_COMPLETE && icon != SEQ_END_ICON)) {
        SeqReset(1, 0, 0);
        if (!preview) seqState.SeqCatCount = 0;
    }

    if (icon == SEQ_END_ICON) {
        int state = find_state(seqState.SeqLength > 0 ? vocab::DbFindRecord(vocab::SEQ_AREA, seqState.SeqBuffer, seqState.SeqLength) : 0);
        if (state == SEQ_PREFIX) {
            state = SEQ_NO_MATCH;   // a bare prefix closed by the end icon names nothing
        } else if (state == SEQ_COMPLETE_PREFIX) {
            state = SEQ_COMPLETE;
            seqState.SeqBuffer[seqState.SeqLength] = SEQ_END_ICON;
        }
        seqState.SeqState = state;
        SeqAddIcon(SEQ_END_ICON);
    } else if (icon == SEQ_FAILED_ICON) {
        SeqAddIcon(SEQ_FAILED_ICON);
    } else {
        const bool refused = SeqAddIcon(icon) < 0;
        if (key < 0) key = vocab::IconKeyLocation(icon);
        if (!refused && key_masked(key)) {
            // A masked icon ends the sequence at once.
            SeqReset(0, 0, 0);
            seqState.SeqState = SEQ_NO_MATCH;
        } else {
            seqState.SeqState = seqState.SeqLength == 0 ? SEQ_EMPTY : classify_icons();
        }
    }

    if (!preview) SeqDynamicActivity();

    switch (seqState.SeqState) {
    case SEQ_COMPLETE: {
        if (!message) break;   // a preview that does not want the message
        char* msg = nullptr;
        int recorded = 0;
        const int len = vocab::DbReadRecord(vocab::SEQ_AREA, seqState.SeqBuffer, seqState.SeqLength,
                                            {.message = &msg, .recorded = &recorded});
        if (!FRAME_CHECK(len >= 0)) {
            if (msg) frame::BufFree(&msg);
            break;
        }
        *message = msg;
        if (length) *length = len;
        seqState.SeqMessageLength = len;
        if (preview) return seqState.SeqState;
        if (recorded) {
            // A recorded message is played by the recorded-speech player, not spoken.
            outMarkers.MarkSpeech = 0;
            memcpy(seqState.LastRecordedSequence.icons, seqState.SeqBuffer, SEQ_MAX_ICONS);
            seqState.LastRecordedSequence.count = seqState.SeqLength;
            seqState.LastRecordedSequence.kind = SELECTION_KIND_SEQUENCE;
            speech::RspQueueKeyRecording(seqState.SeqBuffer, seqState.SeqLength, 'M');
        }
        vocab::RedrawKeys(0);
        break;
    }
    case SEQ_PREFIX:
    case SEQ_COMPLETE_PREFIX:
    case SEQ_EMPTY:
        if (!preview) vocab::RedrawKeys(0);
        break;
    default:
        seqState.SeqState = SEQ_NO_MATCH;
        if (!preview) {
            SeqAddIcon(SEQ_FAILED_ICON);
            vocab::RedrawKeys(0);
        }
        break;
    }
    if (!preview) trace_press();
    return seqState.SeqState;
}

int SeqBackspace(int flag) {
    if (!frame::IconSequenceMode()) return 1;
    if (seqState.SeqLength > 0) {
        SeqDeleteLast();
        vocab::RedrawKeys(0);
        if (!flag) SeqDynamicActivity();
    } else {
        // An empty sequence starts again from its theme icons.
        SeqReset(1, 1, flag);
    }
    return 1;
}

void SeqDeleteLast() {
    if (seqState.SeqLength <= 0) return;
    --seqState.SeqLength;
    seqState.SeqBuffer[seqState.SeqLength] = SEQ_ADDED_MARK;
    if (seqState.SeqCatCount > 0) {
        --seqState.SeqCatCount;
    } else if (seqState.SeqCatLength > 0 && seqState.SeqCatLength <= SEQ_MAX_ICONS && seqState.SeqLength == seqState.SeqCatLength) {
        memcpy(seqState.SeqBuffer, seqState.SeqCatIcons, static_cast<size_t>(seqState.SeqCatLength));
        seqState.SeqCatCount = seqState.SeqCatLength;
    }
    SeqUpdateState(1, 0);
}

void SeqDynamicActivity() {
    if (!frame::status.DynAct) return;
    if (seqState.SeqLength >= 1 && seqState.SeqLength <= 4) {
        uint8_t key[1 + SEQ_MAX_ICONS];
        key[0] = DYNAMIC_ACTIVITY_KEY;
        memcpy(key + 1, seqState.SeqBuffer, static_cast<size_t>(seqState.SeqLength));
        char* msg = nullptr;
        const int len = vocab::DbReadRecord(vocab::SPELL_AREA, key, seqState.SeqLength + 1, {.message = &msg});
        int activity = -1;
        if (msg && len == 1) {
            activity = static_cast<uint8_t>(msg[0]);
        } else if (msg && len == 2) {
            activity = (static_cast<uint8_t>(msg[1]) - 1) * 64 + (static_cast<uint8_t>(msg[0]) - 1);
        }
        if (msg) frame::BufFree(&msg);
        // A link to an activity number that cannot exist is ignored.
        if (activity >= 0 && activity < vocab::MAX_ACTIVITIES) {
            vocab::SelectActivityFrame(activity, 1);
            return;
        }
    }
    if (vocab::actState.TempActivity != -1) {
        if (!FRAME_CHECK(frame::status.SpCom == frame::SPCOM_ICON_SEQUENCE)) return;
        drop_temporary_activity();
    }
}

// ---------------------------------------------------------------- modes and pages

void GoHome(int force) {
    const int home = frame::status.HomePage;
    if (home != 0) {
        if (force || !frame::IconSequenceMode() || frame::status.CrntPage != home) vocab::GoToPage(home, 0);
        return;
    }
    if (frame::Globals.NoSequicon) {
        device::Rasp();
        return;
    }
    EnterCommMode(force, 1);
}

void EnterCommMode(int force, int redraw) {
    const int was = frame::status.SpCom;
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    WpSetVisible(frame::status.WpActive && frame::status.SequiconPred && !seqState.bSeqEntry);
    if (!force && was == frame::SPCOM_ICON_SEQUENCE) return;
    if (ui::EditorIsVisible()) ui::IconCellsClearAll();
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    vocab::pageState.CommReturnPage = frame::status.CrntPage;
    msgParser.bQwertyShown = 0;
    frame::IntSettingSet(frame::status.CrntPage, 0);
    access_methods::LedStateSave();
    ui::ClearScreen(0);
    SeqReset(1, redraw, 0);
    if (redraw) vocab::RedrawKeys(0);
    access_methods::ScanRestart();
    access_methods::LedStateRestore();
}

void GotoSpellPage() { vocab::GoToPage(SPELL_PAGE, 0); }

void GotoSpellPageOneWord() {
    vocab::GoToPage(SPELL_PAGE, 0);
    frame::IntSettingSet(frame::status.CrntActivity, 1);
    seqState.bSpellOneWordShown = 0;
}

// ---------------------------------------------------------------- themes

void SeqSetTheme(int count, const uint8_t args[2]) {
    if (count < 1 || count > 2) return;
    const int first = args[0] - 64;
    const int second = args[1] - 64;
    // Argument bytes are icon letters (icon + 64); anything else names no icon.
    const auto valid = [](int icon) { return icon >= 0 && icon < vocab::KEY_ICONS; };
    if (!valid(first) || (count == 2 && !valid(second))) return;
    if (frame::status.VocabMasking && (icon_masked(first) || (count == 2 && icon_masked(second)))) return;
    frame::IntSettingSet(frame::status.ThemeIcon1, first);
    if (count == 2) frame::IntSettingSet(frame::status.ThemeIcon2, second);
    frame::IntSettingSet(frame::status.Theme, count);
    {
        PreviewScope scope;
        SeqReset(1, 1, 0);
    }
    seqState.bSeqSubScreen = 0;
}

void SeqSetThemeHere() {
    if (!frame::IconSequenceMode()) return;
    int count = seqState.SeqLength;
    if (strcmp(msgParser.SourceTag, "???") == 0 && frame::status.Theme > 0 && frame::status.Theme < seqState.SeqLength &&
        (seqState.SeqState == SEQ_COMPLETE || seqState.SeqState == SEQ_NO_MATCH))
        return;
    if (strcmp(msgParser.SourceTag, "SEM") == 0 && seqState.SeqLength > 0 &&
        vocab::DbFindRecord(vocab::SEQ_AREA, seqState.SeqBuffer, seqState.SeqLength) == SEQ_COMPLETE)
        --count;   // the icon that completed the sequence is not part of the theme
    count = std::min(count, 4);
    frame::IntSetting* const themes[4] = {&frame::status.ThemeIcon1, &frame::status.ThemeIcon2,
                                          &frame::status.ThemeIcon3, &frame::status.ThemeIcon4};
    for (int i = 0; i < count; ++i) frame::IntSettingSet(*themes[i], seqState.SeqBuffer[i]);
    frame::IntSettingSet(frame::status.Theme, count);
    PreviewScope scope;
    SeqReset(1, 1, 0);
}

// ---------------------------------------------------------------- preview

int SeqPreviewKey(int key) {
    if (!frame::IconSequenceMode()) return 0;
    const char* contents = vocab::KeyContentsAt(key);
    if (contents && *contents) return 0;
    uint8_t buffer[sizeof seqState.SeqBuffer];
    memcpy(buffer, seqState.SeqBuffer, sizeof buffer);
    const int length = seqState.SeqLength, state = seqState.SeqState, cat_count = seqState.SeqCatCount;
    const int32_t modifier = ui::statusStrip.bSecondModifier;
    int result;
    {
        PreviewScope scope;
        result = SeqIconPress(vocab::KeyIconAt(key), key, nullptr, nullptr, true);
    }
    memcpy(seqState.SeqBuffer, buffer, sizeof buffer);
    seqState.SeqLength = length;
    seqState.SeqState = state;
    seqState.SeqCatCount = cat_count;
    ui::statusStrip.bSecondModifier = modifier;
    return result;
}

// ---------------------------------------------------------------- for the logic loop

int SeqKeyIcon(int key) {
    if (key < 0 || key >= 112) return -1;
    const char* contents = vocab::KeyContentsAt(key);
    if (!contents || !*contents) return vocab::KeyIconAt(key);
    if (static_cast<uint8_t>(contents[0]) == SEQ_END_ICON && contents[1] == 0) return SEQ_END_ICON;
    return -1;
}

bool IconSequenceOpen() { return seqState.SeqLength > 0 && (seqState.SeqState == SEQ_PREFIX || seqState.SeqState == SEQ_COMPLETE_PREFIX); }

void IconSequenceRemoveLast() {
    if (seqState.SeqLength <= 0) return;
    SeqDeleteLast();
    if (frame::IconSequenceMode()) vocab::RedrawKeys(0);
}

// The name of the abort icon, shown like an icon name (not translated).
const char* SequenceAbortText() { return "ABORT"; }

namespace {

// The screen texts that speak of an icon, each with its text that says "picture" instead.
struct PictureText {
    int icon;
    int picture;
};
constexpr PictureText kPictureTexts[] = {
    {106, 2082},  {270, 2083},  {284, 2084},  {285, 2085},  {895, 2086},  {969, 2087},  {982, 2088},
    {986, 2089},  {1017, 2090}, {1018, 2091}, {1026, 2092}, {1027, 2093}, {1059, 2094}, {1060, 2095},
    {1061, 2096}, {1102, 2097}, {1618, 2098}, {1619, 2099}, {1622, 2101}, {1625, 2102}, {1626, 2103},
    {1627, 2104}, {1628, 2105}, {1630, 2106}, {1631, 2107}, {1632, 2108}, {1637, 2109}, {1641, 2110},
};

}  // namespace

const char* IconToPictureText(const char* text) {
    // The match is on the text's place in the current language's table, so a caller's copy,
    // or a text that only reads the same, stays as it is. Ids without a text all share the
    // empty text, which never matches.
    if (!text || !*text || !frame::Globals.NoSequicon) return text;
    for (const PictureText& p : kPictureTexts)
        if (text == ui::TXT[p.icon]) {
            const char* picture = ui::PromptText(p.picture);
            return *picture ? picture : text;
        }
    return text;
}

}  // namespace language
