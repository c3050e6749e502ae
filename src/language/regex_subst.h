// Small sed-style regular-expression operations over the platform's POSIX regular expressions
// (egrep syntax, "C" locale): the French word rules rewrite their marked forms with them.
#pragma once
#include <string>

namespace language {

// Texts, patterns and replacements stay under this many bytes.
constexpr int REGEX_TEXT_MAX = 256;

// Applies a command "/PATTERN/REPLACEMENT/FLAGS" to the Latin-1 text in place. The pattern is
// egrep syntax without interval braces, matched case-insensitively for ASCII letters; "\1" to
// "\9" in the replacement give the groups, "\" and any other character that character. "g"
// among the flags replaces every match: the search starts again at the beginning of the
// changed text, at most REGEX_TEXT_MAX times. A command that does not start with "/", lacks a
// delimiter, has a pattern or replacement of REGEX_TEXT_MAX bytes or more, or whose pattern
// does not compile or nests repeats so deep that compiling it would take seconds, and an empty text, leave the text unchanged; so does a replacement that
// would make the text REGEX_TEXT_MAX bytes or longer (the replacements before it stay).
// Returns the number of replacements made, -1 for a bad command.
int RegexSubstitute(std::string& text, const char* command);
// The same on a NUL-terminated buffer of `size` bytes: the text never grows past it.
int RegexSubstitute(char* text, int size, const char* command);

// Tests the text against an egrep-syntax pattern; flags 2 makes it case-insensitive. 1 on a
// match, 0 on none or when the pattern does not compile or nests repeats too deep.
int RegexMatch(const char* text, const char* pattern, int flags);

}  // namespace language
