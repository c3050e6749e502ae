// The usage data log: time-stamped lines of what the user produced and did, held in one text
// buffer while the device-wide setting DataLogging is on, kept in "\Storage Card\VOC\DATA.LOG"
// behind six header lines, exported on request to "\USB Storage" and cleared on request.
//
// Lines end with CR LF. A day header ("*[YY-MM-DD=24-03-01]*" in English) goes before the first
// entry of each day; an entry is the time, the kind and the text:
//   10:15:00 PAG "Hello"        (text in double quotes)
//   10:15:00.250 LOC =C2        (a touched grid key; milliseconds with EnhancedKXM)
//   10:15:00 RECORD ON          (the recording switch, without a kind)
// When an append would pass the buffer's size, at least 10,000 bytes of the oldest lines are
// dropped and the newest dropped day header stays in front of the kept lines.
//
// Appends come from the logic thread; the saves run in power-off and at exit on that thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace apps {

// The size of the text buffer, and the bytes an entry's time, kind, quotes, line end and a
// day header need beyond its text.
inline constexpr uint32_t DATA_LOG_SIZE = 250000;
inline constexpr uint32_t DATA_LOG_MARGIN = 50;
// What a trim drops at least, from the start of the buffer.
inline constexpr uint32_t DATA_LOG_TRIM = 10000;
// The card file and the folder an export goes to.
inline constexpr const char* DATA_LOG_PATH = "\\Storage Card\\VOC\\DATA.LOG";
inline constexpr const char* DATA_LOG_EXPORT_ROOT = "\\USB Storage";

struct UsageDataLog {
    uint32_t m_iLength = 0;           // text bytes held
    int32_t m_bChanged = 0;           // set by appends and clears, cleared by a card save
    char* m_pszData = nullptr;        // DATA_LOG_SIZE bytes and a terminating zero
    char m_szPath[264] = {};          // the file last read or written
    char* m_pszLastDate = nullptr;    // the 8-character date of the newest day header, or null
    int32_t m_bExporting = 0;         // set while an export runs: nothing is appended meanwhile
    int32_t m_iExportLeftOn = -1;     // the page an export's file-name entry left shown, or -1
    int32_t m_iExportBack = -1;       // the page the export began on: the way back is not logged

    UsageDataLog();
    ~UsageDataLog();
    UsageDataLog(const UsageDataLog&) = delete;
    UsageDataLog& operator=(const UsageDataLog&) = delete;

    std::string text() const { return std::string(m_pszData, m_iLength); }
};

// The program's log.
extern UsageDataLog DataLog;

// Set while the usage data log records; the record mark of the status strip shows it.
extern std::atomic<int32_t> bDataLogRecording;

// Start-up: loads "DATA.LOG"; an empty or missing file gives an empty log.
void DataLogInit();
// Loads the card file into the log: 1 when text was read. A header written in the current
// language is skipped; a file with another language's header is read whole, as log text. Of a
// text longer than the buffer the newest whole lines are kept, behind the newest day header
// before them; a last line without its line end gets one.
int DataLogLoad(UsageDataLog& log);
// Appends an entry of a kind ("SEM", "PAG", "SPE", "ACT", "WPR", "ABX", "LOC", "???", "CTL")
// at the device's local time; it does not look at DataLogging (the callers do). Gives the
// offset at which the entry's line begins. While an export runs nothing is added (the page
// changes of its file-name entry are not the user's), and the length held is given.
uint32_t DataLogAdd(const char* text, const char* kind);
// The same on a given log at a given time (milliseconds shown when enhanced).
uint32_t DataLogAddAt(UsageDataLog& log, const char* text, const char* kind, const plat::LocalTime& t, int millis,
                      bool enhanced);
// Points m_pszLastDate at the date of the last day header held, or null.
void DataLogFindLastHeader(UsageDataLog& log);
// The file's six header lines in the current language.
std::string DataLogHeader();

// Whether the log records the positions of grid keys (DataLogging and EnhancedKXM both on).
bool DataLogRecordsPositions();
// Logs the text a key's activation produced, with the kind of that activation (a one-character
// text of a "PAG" key is "SPE"); a recorded message without text logs that instead. Only while
// DataLogging is on.
void LogActivation(const char* text, int length, const char* kind, int recorded);
// Logs a page change before it happens (not to or from the toolbox page, not to the same page,
// not between two pages without names).
void DataLogPageChange(int page);
// Logs a switch of the user area before it happens.
void DataLogAreaChange(int new_area);
// The log-text element of a message being played: the text up to the next element is taken out
// of the message and logged.
void DataLogSpokenText();

// Writes the card file (to_card 1; only after a change) or exports the log to "\USB Storage"
// under a name the user gives (0).
void DataLogSave(int to_card);
// The "Save Data Log" action: exports when there is something to export and the storage is there.
void DataLogExport();
// Empties the log, asking first unless forced.
void DataLogClear(int force);
// The save at program exit.
void DataLogShutdown();

}  // namespace apps
