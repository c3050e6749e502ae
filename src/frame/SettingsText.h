// Reading settings text: the whole-file read, the number conversion, the member-line test and
// the hexadecimal form of a text, shared by the settings files, the device-wide settings file
// and the key-definition files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frame {

// A settings file larger than this is taken as damaged: a full settings file with its four
// sections is about 25 KB.
inline constexpr int64_t kMaxSettingsFileSize = 1 << 20;

enum class SettingsRead { Ok, Missing, Failed };

// Reads a whole settings file. Missing when the file (or its folder) does not exist; Failed,
// with a trace line ("settings read failed ..."), when it cannot be read or is larger than
// kMaxSettingsFileSize: a damaged file is input, never a programming error.
SettingsRead ReadSettingsText(const std::string& path, std::string* bytes);

// Reads a settings file that the program later writes again whole (an area's SETTINGS.n,
// TL.INI), as ReadSettingsText; a file refused is noted, so that the save that replaces it
// keeps it first (KeepRefusedSettingsFile), even when it reads well by then.
SettingsRead ReadOwnSettingsFile(const std::string& path, std::string* bytes);
// Called before a whole settings file is written over: a file noted as refused, or one that
// cannot be read now (a folder in its place counts), is moved aside as NAME.bad, or as the
// first free of NAME.bad2 .. NAME.bad9 when earlier ones are kept (the last is replaced when
// all are taken), with the trace line "settings kept PATH as PATH.bad". True when the path
// may be written; false, with a trace line, when the file is there and cannot be moved.
bool KeepRefusedSettingsFile(const std::string& path);

// A signed decimal number: leading blanks and a sign allowed, the conversion stops at the
// first character that is not a digit, no digits give 0; a number too large for 32 bits
// gives the nearest 32-bit value.
int32_t ParseSettingNumber(std::string_view text);

// A text that may hold any byte but 0 as it is written in a line: two upper-case hexadecimal
// digits a byte, up to its NUL or maxlen bytes.
std::string HexSettingText(const char* value, size_t maxlen);
// The bytes of such a line's digits: digit pairs, high nibble first, up to the end of the
// digits, a 0 byte or maxlen bytes; a lone last digit is a high nibble, and a character other
// than '0' to '9' and 'A' to 'F' counts 0.
std::string HexSettingBytes(std::string_view digits, size_t maxlen);

// True when the line is the member's line: it begins with the name and its first "=" stands
// directly after the name (so "Theme" does not take the line of "ThemeIcon1").
inline bool IsMemberLine(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == '=' && line.compare(0, name.size(), name) == 0;
}

}  // namespace frame
