// The key functions that speak what the user has written (the selection, a sentence, the
// whole text, the visible text of the current editor) and those that switch speech on and
// off, with the speech lamp of the status strip.
#include <algorithm>

#include "frame/Settings.h"
#include "language/function.h"
#include "platform/trace.h"
#include "speech.h"
#include "synth.h"
#include "ui/Editor.h"
#include "ui/status.h"

namespace speech {

namespace {

// The common start of the speaking functions: a pending one-shot shift is consumed, and then
// only speech switched on lets the text be spoken; without the shift it is always spoken.
bool may_speak() {
    if (ui::statusStrip.bShiftOnce) {
        ui::statusStrip.bShiftOnce = 0;
        ui::UpdateShiftLamps();
        return frame::status.SpeechOn == 1;
    }
    return true;
}

// Speaks [from, to) of the editor's text, clipped to it; nothing for an empty range.
void speak_editor_range(const ui::Editor* ed, int from, int to) {
    if (!ed || !ed->m_pText) return;
    from = std::clamp(from, 0, static_cast<int>(ed->m_iTextLen));
    to = std::clamp(to, from, static_cast<int>(ed->m_iTextLen));
    if (to <= from) return;
    SpeakRangeSkipIcons(ed->m_pText + from, ed->m_pText + to);
}

}  // namespace

void SpeakDisplayText() {
    plat::trace("speech", "speak display");
    if (!may_speak()) return;
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed) return;
    speak_editor_range(ed, ui::EditorCharAtTop(ed), ui::EditorLastLineStart(ed));
}

void SpeakAllText() {
    plat::trace("speech", "speak all");
    if (!may_speak()) return;
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed) return;
    speak_editor_range(ed, 0, ed->m_iTextLen);
}

void SpeakSentence(int code) {
    plat::trace("speech", "speak sentence %d", code & 0xFF);
    if (!may_speak()) return;
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed) return;
    if ((code & 0xFF) == 129) ui::CaretNextSentence(ed);
    int start = 0, length = 0;
    if (!ui::FindSentenceEnd(ed, &start, &length)) return;
    speak_editor_range(ed, start, start + length);
}

void SpeakSelection() {
    plat::trace("speech", "speak selection");
    if (!may_speak()) return;
    ui::Editor* ed = ui::edState.crntedit;
    const char* text = nullptr;
    int length = 0;
    if (!ed || !ui::EditorTextSinceMark(ed, &text, &length) || !text || length <= 0) return;
    const int from = static_cast<int>(text - ed->m_pText);
    speak_editor_range(ed, from, from + length);
}

void SpeechOn() {
    if (ui::statusStrip.bShiftOnce) {
        // With a one-shot shift only this message's output path speaks; the setting stays.
        ui::statusStrip.bShiftOnce = 0;
        ui::UpdateShiftLamps();
        language::outMarkers.MarkSpeech = 1;
        return;
    }
    language::outMarkers.MarkSpeech = 1;
    frame::IntSettingSet(frame::status.SpeechOn, 1);
    plat::trace("speech", "on");
    ui::UpdateSpeechLamp();
}

void SpeechOff() {
    if (ui::statusStrip.bShiftOnce) {
        ui::statusStrip.bShiftOnce = 0;
        ui::UpdateShiftLamps();
        language::outMarkers.MarkSpeech = 0;
        return;
    }
    language::outMarkers.MarkSpeech = 0;
    frame::IntSettingSet(frame::status.SpeechOn, 0);
    plat::trace("speech", "off");
    SpeechStop();
    ui::UpdateSpeechLamp();
}

void SpeechToggle() {
    if (frame::status.SpeechOn == 1)
        SpeechOff();
    else
        SpeechOn();
}

}  // namespace speech
