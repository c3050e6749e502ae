// The output of a key's message (init_output.h): the message's functions carried out as they
// come and its text sent, as the marker flags say, to the three sinks (the current editor,
// speech and the connected computer), each leaving an "output" line in the trace; and what
// delete-last takes back.
#include "init_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "init_logic.h"
#include "device/serial.h"
#include "device/wordecho.h"
#include "apps/datalog.h"
#include "language/abbrev.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/texts.h"
#include "vocab/keys.h"

namespace app {

// Caller ids of the scratch buffers taken here (they only appear in reports).
namespace caller {
constexpr int kTextRun = 117, kPlaying = 118;
}

bool TextOfRecordedKey = false;

// The trace line of a function about to be carried out: its code and its English name (codes
// beyond the name table name no function, as its "UNKNOWN" rows do).
void TraceFunction(uint8_t code) {
    const char* name = code < ui::FUNCTION_CODES ? ui::MasterFunctionNames[code][ui::LA_ENGLISH] : "UNKNOWN";
    plat::trace("dispatch", "function %d \"%s\"", code, plat::trace_quoted(name, {.latin1 = true}).c_str());
}

void OutputKeyMessage(const char* message, int length, int log) {
    if (!message || length <= 0) return;
    // The message is NUL-terminated within its length for the element parser.
    const size_t size = strnlen(message, static_cast<size_t>(length));
    char* run = static_cast<char*>(frame::BufAlloc(caller::kTextRun, 256));
    if (!run) return;
    // The message plays from its own buffer: a function that reads on in it (a menu taking its
    // presses, WAIT-ANY-KEY, the markers, HELP) takes its elements from there and moves the
    // read position, and may stop the message.
    language::StopPlaying();
    char* playing = static_cast<char*>(frame::BufAlloc(caller::kPlaying, size + 1));
    if (!playing) {
        frame::BufFree(&run);
        return;
    }
    memcpy(playing, message, size);
    language::msgParser.PlayingMessage = playing;
    language::msgParser.PlayPosition = 0;
    language::ResetMarkers();
    if (TextOfRecordedKey) language::outMarkers.MarkSpeech = 0;
    // After a no-break space the new text joins the word before it: its words are spoken as
    // they stand, not through the pronunciation dictionary.
    const int32_t saved_no_lookup = speech::SpeechNoLookup;
    if (ui::EditorCharBeforeCaret(ui::edState.crntedit) == 160) speech::SpeechNoLookup = 1;
    bool spoken = false, speech_refused = false, host_cancelled = false, marked = false;
    // One Cancel of a blocked send ends the whole message's output to the computer.
    device::HostSendGroup host_group;
    int run_len = 0;
    // A run of plain text goes where the marker flags send it. The editor's mark goes to the
    // caret before the message's first text reaches it, so that DELETE-LAST-SELECTION takes
    // that text away; a message of functions alone leaves the mark where it was.
    // The text the activation produced, for the usage data log.
    std::string produced;
    auto flush = [&] {
        if (run_len == 0) return;
        if (log) produced.append(run, static_cast<size_t>(run_len));
        if (language::outMarkers.MarkDisplay) {
            if (!marked) ui::EditorSetMark(ui::edState.crntedit);
            marked = true;
            device::OutputToDisplay(run, run_len);
        }
        if (language::outMarkers.MarkSpeech && !speech_refused) {
            spoken = true;
            speech_refused = device::OutputToSpeech(run, run_len) < 0;
        }
        if (language::outMarkers.MarkOutput && !host_cancelled) host_cancelled = device::OutputToHost(run, run_len) < 0;
        run_len = 0;
    };
    // A key that types one character, a separator or punctuation, finishes the word before the
    // caret: the word is echoed (a longer message speaks its words itself).
    // Once the character is out, the word may be an abbreviation, replaced by its expansion.
    const bool one_character = size == 1;
    int ended_word = 0;
    auto word_end = [&](int c) {
        if (!one_character || !language::outMarkers.MarkDisplay ||
            !(language::FunctionAttr[c & 0xFF] & (language::FA_SEPARATOR | language::FA_PUNCT)))
            return;
        flush();
        device::WordEndHook(c, device::WORD_ECHO_SPEAK);
        ended_word = c;
    };
    // The next element of the message playing; false at its end, or when a function stopped it.
    auto next_element = [] {
        char* const text = language::msgParser.PlayingMessage;
        const int32_t at = language::msgParser.PlayPosition;
        if (!text || at < 0 || static_cast<size_t>(at) >= frame::BufCapacity(text) || text[at] == 0) return false;
        const char* next = language::GetNextElement(text + at);
        if (next <= text + at) return false;
        language::msgParser.PlayPosition = static_cast<int32_t>(next - text);
        return true;
    };
    while (next_element()) {
        if (language::msgParser.CurrentCode) {
            flush();
            word_end(language::msgParser.CurrentCode);
            TraceFunction(language::msgParser.CurrentCode);
            language::ExecuteFunction(language::ParsedCall(), 1);
        } else if (language::msgParser.CurrentChar) {
            word_end(language::msgParser.CurrentChar);
            if (run_len == 256) flush();
            run[run_len++] = static_cast<char>(language::msgParser.CurrentChar);
        }
    }
    flush();
    language::StopPlaying();
    if (ended_word) {
        language::Abbrev.term_char = static_cast<uint8_t>(ended_word);
        language::ExpandAbbreviation();
    }
    speech::SpeechNoLookup = saved_no_lookup;
    if (spoken) speech::SpeechFlush(1);
    if (log)
        apps::LogActivation(produced.data(), static_cast<int>(produced.size()), Cycle.log_kind ? Cycle.log_kind : "???",
                            TextOfRecordedKey ? 1 : 0);
    frame::BufFree(&run);
}

void DeleteLast() {
    switch (device::LastOutputKind) {
    case device::OutputKind::Text:
        ui::EditorDeleteSinceMark();
        break;
    case device::OutputKind::IconStep: {
        bool selection = ui::EditorHasSelection();
        ui::EditorDeleteSinceMark();
        if (!selection && language::IconSequenceOpen()) language::IconSequenceRemoveLast();
        break;
    }
    case device::OutputKind::None:
        if (!frame::IconSequenceMode())
            ui::EditorDeleteBeforeCaret();
        else
            language::IconSequenceRemoveLast();
        break;
    }
    device::LastOutputKind = device::OutputKind::None;
}

}  // namespace app
