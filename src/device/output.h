// The three sinks of output text: the current editor, the speech text being composed and the
// connected computer; what the last output left for delete-last.
#pragma once
#include <string>

namespace device {

// What the last output left for delete-last.
enum class OutputKind { None, Text, IconStep };
extern OutputKind LastOutputKind;

// The three destinations of output text, each writing `output display|speech|host "TEXT"` to
// the trace: the current editor (in runs of at most 252 bytes), the speech text being
// composed (character by character; the caller flushes it; -1 when speech refused the text),
// and the connected computer (in runs of at most 60 bytes; -1 when the user cancelled the send,
// which drops the rest).
void OutputToDisplay(const char* text, int length);
int OutputToSpeech(const char* text, int length);
int OutputToHost(const char* text, int length);
// A text in double quotes for a trace line: \" and \\ escaped, control bytes as \xHH, Latin-1
// as UTF-8.
std::string OutputQuoted(const char* text, int length);

}  // namespace device
