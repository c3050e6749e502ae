// Stored messages as editor text: function elements shown as marked spans «NAME(parameter)»,
// and marked spans turned back into function elements, for the editors of messages (the
// toolkit's editor reaches ExpandMessageText through its hook, ui/toolkit_hooks.h). Both run on
// the logic thread.
#pragma once

namespace vocab {

// Writes the editor text of a NUL-terminated stored message into out (max + 1 bytes): text
// bytes as they are, every function element as its display text «NAME(parameter)» between
// the characters 171 and 187 (vocab::FormatFunctionParams), cut to the room left; a CR not
// followed by LF gets an LF after it while there is room. A function whose name is empty in
// the current language, a parameter without its ")" and one holding a mark keep their
// element bytes, so that converting the text back gives the same message. The message
// parser's state is kept. Returns the length written.
int ExpandMessageText(const char* message, char* out, int max);

// Converts the marked spans «NAME(parameter)» of an 8-bit text in place into function
// elements; size is the text's buffer (with its NUL). A '»' closes the span of the latest
// '«' before it that no other '»' closed (none before an element already written), so spans
// do not nest. The name (at most 323 characters) is looked up among the current language's
// function names (a blank and a '-' count as the same character); the parameter runs from
// the first '(' to the next ')' or the '»' (at most 324 characters). A span that names no function, whose parameter is too long or whose number
// does not fit its element byte (ROLL-DICE 1 to 255, ACTIVATE-KEY rows and columns 1 to 16)
// stays as text with '<' and '>' for its marks; so does a phone-book number that would not fit
// the buffer. Returns the text's new length.
int ConvertMarkedFunctions(char* text, int size);

// Whether two function names are the same: equal length, a blank and a '-' counting as the
// same character.
bool FunctionNameEquals(const char* a, int a_length, const char* b);

// The number of the learned infrared device whose name is name (the {254, device} records of
// the infrared area), or of that device's function with the name ({device, function}); -1
// when none has it.
int IrDeviceByName(const char* name);
int IrFunctionByName(int device, const char* name);

}  // namespace vocab
