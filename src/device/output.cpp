// The three sinks of output text (output.h): the current editor, the speech text being
// composed and the connected computer, each leaving an "output" line in the trace.
#include "output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/buffer.h"
#include "serial.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"

namespace device {

// Caller ids of the scratch buffers taken here (they only appear in reports).
namespace {
namespace caller {
constexpr int kInsertRun = 4, kSerialRun = 5;
}
}  // namespace

OutputKind LastOutputKind = OutputKind::None;

std::string OutputQuoted(const char* text, int length) {
    return "\"" + plat::trace_quoted(std::string_view(text, static_cast<size_t>(std::max(length, 0))), {.latin1 = true}) +
           "\"";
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
        char* piece = static_cast<char*>(frame::BufAlloc(caller::kInsertRun, static_cast<size_t>(n) + 1));
        if (!piece) break;
        memcpy(piece, text + at, static_cast<size_t>(n));
        ui::EditorInsertText(piece, n);
        frame::BufFree(&piece);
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
        char* piece = static_cast<char*>(frame::BufAlloc(caller::kSerialRun, static_cast<size_t>(n)));
        if (!piece) break;
        memcpy(piece, text + at, static_cast<size_t>(n));
        if (SendToHost(piece, n, 1) < 0) return -1;   // takes the buffer over
    }
    return 0;
}

}  // namespace device
