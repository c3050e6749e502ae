// The output of a key's message: its functions carried out as they come, its text sent to the
// three sinks; what delete-last takes back; icon names put into texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace frame {

// What the last output left for delete-last.
enum class OutputKind { None, Text, IconStep };
extern OutputKind LastOutputKind;
// Set by the dispatch loop while the text of a key whose recording was queued is output: the
// text is shown, not spoken.
extern bool TextOfRecordedKey;

// Outputs a stored message: its function elements are carried out as they come; its plain
// text goes, as the marker flags say (reset for every message), into the current editor, to
// speech and to the connected computer. The activation is logged when log is set.
void OutputKeyMessage(const char* message, int length, int log);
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
// The trace line of a function about to be carried out: its code and its English name.
void TraceFunction(uint8_t code);
void DeleteLast();
char* AppendIconName(char* end, char* buffer, size_t size, int icon);

}  // namespace frame
