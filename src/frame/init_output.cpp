// The output of a key's message (init_output.h): the message's functions carried out as they
// come and its text sent, as the marker flags say, to the three sinks (the current editor,
// speech and the connected computer), each leaving an "output" line in the trace; and what
// delete-last takes back.
#include "init_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Settings.h"
#include "buffer.h"
#include "init_logic.h"
#include "serial.h"
#include "wordecho.h"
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

namespace frame {

// Caller ids of the scratch buffers taken here (they only appear in reports).
namespace caller {
constexpr int kInsertRun = 4, kSerialRun = 5, kTextRun = 117, kPlaying = 118;
}

OutputKind LastOutputKind = OutputKind::None;
bool TextOfRecordedKey = false;

// The trace line of a function about to be carried out: its code and its English name (codes
// beyond the name table name no function, as its "UNKNOWN" rows do).
void TraceFunction(uint8_t code) {
    const char* name = code < ui::FUNCTION_CODES ? ui::MasterFunctionNames[code][ui::LA_ENGLISH] : "UNKNOWN";
    plat::trace("dispatch", "function %d \"%s\"", code, name);
}

std::string OutputQuoted(const char* text, int length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (int i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {   // Latin-1 as UTF-8
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

namespace {

void trace_output(const char* where, const char* text, int length) {
    if (plat::trace_enabled()) plat::trace_line(std::string("output ") + where + " " + OutputQuoted(text, length));
}

}  // namespace

void OutputToDisplay(const char* text, int length) {
    if (!text || length <= 0) return;
    trace_output("display", text, length);
    for (int at = 0; at < length; at += 252) {
        const int n = std::min(252, length - at);
        char* piece = static_cast<char*>(BufAlloc(caller::kInsertRun, static_cast<size_t>(n) + 1));
        if (!piece) break;
        memcpy(piece, text + at, static_cast<size_t>(n));
        ui::EditorInsertText(piece, n);
        BufFree(&piece);
    }
    LastOutputKind = OutputKind::Text;
}

int OutputToSpeech(const char* text, int length) {
    if (!text || length <= 0) return 0;
    trace_output("speech", text, length);
    for (int i = 0; i < length; ++i)
        if (speech::SpeakChar(static_cast<uint8_t>(text[i])) < 0) return -1;
    return 0;
}

int OutputToHost(const char* text, int length) {
    if (!text || length <= 0) return 0;
    trace_output("host", text, length);
    for (int at = 0; at < length; at += 60) {
        const int n = std::min(60, length - at);
        char* piece = static_cast<char*>(BufAlloc(caller::kSerialRun, static_cast<size_t>(n)));
        if (!piece) break;
        memcpy(piece, text + at, static_cast<size_t>(n));
        if (SendToHost(piece, n, 1) < 0) return -1;   // takes the buffer over
    }
    return 0;
}

void OutputKeyMessage(const char* message, int length, int log) {
    if (!message || length <= 0) return;
    // The message is NUL-terminated within its length for the element parser.
    const size_t size = strnlen(message, static_cast<size_t>(length));
    char* run = static_cast<char*>(BufAlloc(caller::kTextRun, 256));
    if (!run) return;
    // The message plays from its own buffer: a function that reads on in it (a menu taking its
    // presses, WAIT-ANY-KEY, the markers, HELP) takes its elements from there and moves the
    // read position, and may stop the message.
    language::StopPlaying();
    char* playing = static_cast<char*>(BufAlloc(caller::kPlaying, size + 1));
    if (!playing) {
        BufFree(&run);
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
    HostSendGroup host_group;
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
            OutputToDisplay(run, run_len);
        }
        if (language::outMarkers.MarkSpeech && !speech_refused) {
            spoken = true;
            speech_refused = OutputToSpeech(run, run_len) < 0;
        }
        if (language::outMarkers.MarkOutput && !host_cancelled) host_cancelled = OutputToHost(run, run_len) < 0;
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
        WordEndHook(c, WORD_ECHO_SPEAK);
        ended_word = c;
    };
    // The next element of the message playing; false at its end, or when a function stopped it.
    auto next_element = [] {
        char* const text = language::msgParser.PlayingMessage;
        const int32_t at = language::msgParser.PlayPosition;
        if (!text || at < 0 || static_cast<size_t>(at) >= BufCapacity(text) || text[at] == 0) return false;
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
    BufFree(&run);
}

void DeleteLast() {
    switch (LastOutputKind) {
    case OutputKind::Text:
        ui::EditorDeleteSinceMark();
        break;
    case OutputKind::IconStep: {
        bool selection = ui::EditorHasSelection();
        ui::EditorDeleteSinceMark();
        if (!selection && language::IconSequenceOpen()) language::IconSequenceRemoveLast();
        break;
    }
    case OutputKind::None:
        if (!IconSequenceMode())
            ui::EditorDeleteBeforeCaret();
        else
            language::IconSequenceRemoveLast();
        break;
    }
    LastOutputKind = OutputKind::None;
}

char* AppendIconName(char* end, char* buffer, size_t size, int icon) {
    if (!end || !buffer || end < buffer || static_cast<size_t>(end - buffer) >= size) return end;
    size_t room = size - static_cast<size_t>(end - buffer) - 1;   // keep the terminating NUL
    const char* name =
        icon == 242 ? language::SequenceAbortText() : (icon >= 0 && icon < 144 ? vocab::IconLabel(icon) : "");
    size_t n = std::min({strnlen(name, 8), room});
    memcpy(end, name, n);
    end += n;
    if (n < room) *end++ = ' ';
    *end = 0;
    return end;
}

}  // namespace frame
