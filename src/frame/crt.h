// Assertion reports and the small runtime routines the whole program shares: Latin-1
// character classes and case mapping, case-insensitive comparison, a few file helpers over
// the platform's files, byte-order-safe packing of values into records, overlapping moves
// with direction checks and the interrupt-off section used by the board code.
//
// A failed consistency check is reported and the program carries on; the code that
// checked never goes on into the step the check guards.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {
class File;
class RecursiveLock;
}  // namespace plat

namespace frame {

// ---- Reports ----

// Reports a failed check: the condition text, the source file name and the line. Returns
// what ErrorReport returns.
int AssertFailed(const char* expression, const char* file, int line);

// Reports three texts: an expression, a file path (only the text after its last backslash or
// slash is shown) and a line text. Used by AssertFailed and directly by reports that carry
// their own texts (the scratch pool's exhaustion and guard reports). Every report writes its
// line to standard error and to the trace; then, unless reporting is off, the report handler
// is asked and its answer returned. The handler the toolkit installs at start-up
// (ui/error_report.h) answers:
// - the panel (while the logic loop runs): the code of the button that closed it, 208 (the
//   TOOLS button: continue) or 232 (continue with reporting switched off);
// - the "Error Report" message box (before the logic loop runs and during shutdown): 6 for
//   Yes, or 7 for No once the device has been suspended and has woken again;
// - REPORT_NOT_ASKED when nobody was asked: the soft key pad is up, the report waits for the
//   logic thread's idle work, the program ended while it was shown, or the panel already
//   showed the same report and was continued from with no input taken since (a check that
//   fails again straight away is traced, not shown again).
// Without a handler (the default) nobody is asked.
int ErrorReport(const char* expression, const char* file, const char* line_text);
// The same with the line as a number.
int ErrorReport(const char* expression, const char* file, int line);
constexpr int REPORT_NOT_ASKED = 0;

// Asks the user about a report (expression, file base name, line text); returns the answer.
// Called on the thread that reported, after the report's trace line.
using ReportHandler = int (*)(const char* expression, const char* file, const char* line_text);
// Installs the handler (null restores the default, which asks nobody and answers
// REPORT_NOT_ASKED); returns the handler it replaces.
ReportHandler SetReportHandler(ReportHandler handler);

// 1 while reports are suppressed (nobody is asked); kept on the card as the marker file
// "REPORTING.OFF".
extern int32_t bReportingOff;
extern const char* const kReportingOffFile;
// Sets bReportingOff from the marker file (start-up).
void ReportingInit();

// ---- Character classes (8-bit Latin-1) ----

// Flags of the class table, in the standard runtime's layout.
constexpr uint16_t CC_UPPER = 0x01;
constexpr uint16_t CC_LOWER = 0x02;
constexpr uint16_t CC_DIGIT = 0x04;
constexpr uint16_t CC_SPACE = 0x08;
constexpr uint16_t CC_PUNCT = 0x10;
constexpr uint16_t CC_CONTROL = 0x20;
constexpr uint16_t CC_BLANK = 0x40;
constexpr uint16_t CC_HEX = 0x80;

// The class of every 8-bit character: ASCII as in the "C" locale, 0xC0 to 0xDE upper-case
// and 0xDF to 0xFF lower-case letters (but the multiplication and division signs), and the
// extra letter pairs 134/135, 136/137, 138/154, 140/156 and 178/179 (upper/lower).
extern const std::array<uint16_t, 256> CharClass;

// Case mapping of one character (its low 8 bits); the result is 0 to 255. The letter pairs
// map to each other; 223 (sharp s) and 255 (y diaeresis) have no capital and stay.
int tolower(int c);
int toupper(int c);

// In place; return s.
char* strupr(char* s);
char* strlwr(char* s);

// Compare folding 'A' to 'Z' and the capitals 192 to 220 (but the multiplication sign) to
// small letters on both sides; the difference of the first differing folded characters,
// 0 when equal. strnicmp compares at most n characters (0 when n is 0).
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, size_t n);
// True when text begins with prefix, the letters folded as strnicmp folds them; an empty
// prefix begins every text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The first c within the first n characters of s (stopping at the terminator); null when
// absent, when s is null or when n is 0.
const char* strnchr(const char* s, int c, size_t n);
char* strnchr(char* s, int c, size_t n);

// A number scanned with "%lf"; 0 when nothing is read.
double atof(const char* s);
// To the nearest integer, halves away from zero (clamped to the int range, 0 for NaN).
int RoundToInt(double x);

// ---- Files ----

constexpr size_t MAX_PATH = 260;

// 0 when the file can be opened for reading (mode 0) or writing (mode 2), else -1. Another
// mode or a path longer than MAX_PATH is reported and gives -1.
int access(const char* path, int mode);
// Deletes a file: 0, or -1 when it fails.
int unlink(const char* path);
// Writes the text without its terminator: the number of bytes written, or -1.
int WriteString(const char* s, plat::File& file);
// Reads up to size bytes from the current position. The text before the first CR is copied
// to buffer and the position moved past the CR and an LF right after it; a text read without
// a CR is copied whole and the position moved past it. buffer must hold size + 1 bytes.
// Returns buffer, or null when nothing could be read.
char* ReadLine(char* buffer, size_t size, plat::File& file);

// ---- Values in records (little-endian, any alignment) ----

void PutByte(void* p, uint8_t v);
uint8_t GetByte(const void* p);
// Stores the low 16 bits of v; GetShort loads them as a signed value.
void PutShort(void* p, int v);
int16_t GetShort(const void* p);
// Copies a 32-bit little-endian value byte by byte from src to dst.
void PutLong(const void* src, void* dst);
// Copy the 6-byte links of word-prediction records and the record database's 6-byte group
// heads, and the 36-byte database record header block (dst first, like memcpy).
void CopyWpLink6(void* dst, const void* src);
void CopyWpLink6B(void* dst, const void* src);
void CopyMainLink(void* dst, const void* src);
void CopyRecord36(void* dst, const void* src);

// Move n overlapping bytes to a higher (MemMoveUp) or lower (MemMoveDown) address. A move in
// the wrong direction is reported and not done; n <= 0 moves nothing.
void MemMoveUp(void* dest, const void* source, int n);
void MemMoveDown(void* dest, const void* source, int n);

// Adds 1 to every value of the n that is at least threshold (keeps indexes valid after an
// insertion).
void ShiftShortsFrom(int16_t* array, int n, int threshold);
// The first position of value among the n, or -1.
int FindShort(const int16_t* array, int value, int n);

// Copies the 4-byte little-endian language field of a word-prediction record. With the
// Language setting 0, 3 or 4 the field is repacked: bits 0 to 16 stay, bit 17 becomes 0,
// bits 17 to 28 move to bits 18 to 29, bits 30 and 31 become 0.
void PackLangField(const void* src, void* dst);

// ---- Interrupt-off sections ----

// The board's interrupt-off sections are taken through this lock: IrqDisable takes it (the
// same thread may take it again), IrqEnable gives it back.
extern plat::RecursiveLock InterruptLock;
void IrqDisable();
void IrqEnable();

}  // namespace frame

// Evaluates to the condition; reports it when it does not hold.
#define FRAME_CHECK(cond) ((cond) ? true : (::frame::AssertFailed(#cond, __FILE__, __LINE__), false))
