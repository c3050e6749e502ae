// The usage data log (see datalog.h): the buffer, its entries and day headers, the trim, the card
// file behind its header, the export and the clear.
#include "datalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/output.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/page.h"

namespace apps {

std::atomic<int32_t> bDataLogRecording{0};

UsageDataLog DataLog;

namespace {

// The maintenance mode in which the export does nothing (as vocabulary transfers).
constexpr uint32_t kLogTransfersOffMode = 0x2413298d;
// The longest device path the export builds.
constexpr size_t kLogMaxPath = 260;
// The longest name the export asks for.
constexpr int kLogExportNameMax = 124;

// A prompt with one text in place of its %s.
std::string LogFormatted(int prompt, const char* arg) {
    char text[600];
    snprintf(text, sizeof text, ui::PromptText(prompt), arg);
    return text;
}

// The bytes up to and including the next LF, or to the end of the held text.
uint32_t LogLineLength(const char* at, const char* end) {
    const void* lf = memchr(at, '\n', static_cast<size_t>(end - at));
    return static_cast<uint32_t>(lf ? static_cast<const char*>(lf) - at + 1 : end - at);
}

// True when the line at `at` of `length` bytes is a day header of the current language.
bool LogIsDayHeader(const char* at, uint32_t length) {
    const char* prompt = ui::PromptText(ui::PROMPT_LOG_DAY_HEADER);
    const size_t n = strlen(prompt);
    return n >= 4 && length == n + 8 && memcmp(at, prompt, 4) == 0;
}

// The date of a day header begins this far into its line.
constexpr uint32_t kLogHeaderDateOffset = 11;

void LogFormatTime(char* out, size_t size, const plat::LocalTime& t, int millis, bool enhanced) {
    if (enhanced)
        snprintf(out, size, "%02d:%02d:%02d.%03d", t.hour % 100, t.minute % 100, t.second % 100, std::clamp(millis, 0, 999));
    else
        snprintf(out, size, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
}

// Drops the oldest lines: at least DATA_LOG_TRIM bytes and the first line, keeping the newest
// dropped day header in front of what stays.
void LogTrim(UsageDataLog& log) {
    char* const data = log.m_pszData;
    const char* const end = data + log.m_iLength;
    const char* limit = data + DATA_LOG_TRIM;
    const char* at = data + std::min<uint32_t>(1, log.m_iLength);
    while (at < end && at < limit) {
        const uint32_t n = LogLineLength(at, end);
        if (LogIsDayHeader(at, n)) memmove(data, at, n);
        at += n;
    }
    const char* kept = std::min(at, end);
    const uint32_t kept_length = static_cast<uint32_t>(end - kept);
    const uint32_t first = LogLineLength(data, data + std::min<uint32_t>(log.m_iLength, 64));
    const uint32_t front = log.m_iLength > 0 && LogIsDayHeader(data, first) ? first : 0;
    memmove(data + front, kept, kept_length);
    log.m_iLength = front + kept_length;
    memset(data + log.m_iLength, 0, static_cast<size_t>(end - (data + log.m_iLength)));
    DataLogFindLastHeader(log);
}

// Writes the header and the held text to a file through a temporary one: either the new
// file is there afterwards or the old one stays.
bool LogWriteFile(const UsageDataLog& log, const std::string& path) {
    std::string bytes = DataLogHeader();
    bytes.append(log.m_pszData, log.m_iLength);
    return plat::write_file_atomic(path, bytes);
}

// Reads from the file's position into `out` until `room` bytes are there or the file ends;
// the bytes read.
uint32_t LogReadAll(plat::File& f, char* out, uint32_t room) {
    uint32_t length = 0;
    while (length < room) {
        const int64_t n = f.read(out + length, room - length);
        if (n <= 0) break;
        length += static_cast<uint32_t>(n);
    }
    return length;
}

// The newest day header line among the whole lines of the file from `from` up to `to` (a line
// start), or an empty text.
std::string LogNewestDayHeader(plat::File& f, int64_t from, int64_t to) {
    std::string newest, line;
    // A day header line is short: a longer line is only followed to its end.
    const size_t longest = strlen(ui::PromptText(ui::PROMPT_LOG_DAY_HEADER)) + 8;
    bool too_long = false;
    if (f.seek(from, plat::SeekFrom::Begin) < 0) return newest;
    char chunk[16384];
    for (int64_t at = from; at < to;) {
        const int64_t n = f.read(chunk, static_cast<size_t>(std::min<int64_t>(sizeof chunk, to - at)));
        if (n <= 0) break;
        for (int64_t i = 0; i < n; ++i) {
            if (!too_long) {
                too_long = line.size() >= longest;
                if (!too_long) line.push_back(chunk[i]);
            }
            if (chunk[i] != '\n') continue;
            if (!too_long && LogIsDayHeader(line.data(), static_cast<uint32_t>(line.size()))) newest = line;
            line.clear();
            too_long = false;
        }
        at += n;
    }
    return newest;
}

// Loads a file whose text is longer than the buffer: its newest whole lines, as many as fit
// behind the newest day header of the lines left out, which goes in front of them as a trim
// would put it. The oldest lines are dropped; no line is cut. Gives the bytes held.
uint32_t LogLoadNewest(UsageDataLog& log, plat::File& f, int64_t begin, int64_t size) {
    const char* const day_header = ui::PromptText(ui::PROMPT_LOG_DAY_HEADER);
    const uint32_t reserve = static_cast<uint32_t>(strlen(day_header)) + 8;
    // Two more bytes in case the last line has no line end yet.
    const uint32_t window = DATA_LOG_SIZE - reserve - 2;
    // The byte before the window tells whether the window begins with a whole line.
    const int64_t tail = size - window;
    char before = 0;
    if (f.seek(tail - 1, plat::SeekFrom::Begin) < 0 || f.read(&before, 1) != 1) return 0;
    char* const data = log.m_pszData;
    const uint32_t got = LogReadAll(f, data + reserve, window);
    uint32_t skip = 0;
    if (before != '\n') {
        const void* lf = memchr(data + reserve, '\n', got);
        skip = lf ? static_cast<uint32_t>(static_cast<const char*>(lf) - (data + reserve)) + 1 : got;
    }
    const uint32_t kept = got - skip;
    const char* const first = data + reserve + skip;
    std::string front;
    if (kept > 0 && !LogIsDayHeader(first, LogLineLength(first, first + kept)))
        front = LogNewestDayHeader(f, begin, tail + skip);
    if (front.size() > reserve) front.clear();
    memmove(data + front.size(), first, kept);
    memcpy(data, front.data(), front.size());
    plat::trace("datalog", "load dropped the oldest %lld bytes", static_cast<long long>(tail + skip - begin));
    return static_cast<uint32_t>(front.size()) + kept;
}

// A last line without its line end gets one, so that the next entry begins a line of its own;
// when the buffer has no room for it the oldest lines are trimmed first.
void LogEndLastLine(UsageDataLog& log) {
    if (log.m_iLength == 0 || log.m_pszData[log.m_iLength - 1] == '\n') return;
    if (log.m_iLength + 2 > DATA_LOG_SIZE) LogTrim(log);
    if (log.m_iLength == 0) return;
    memcpy(log.m_pszData + log.m_iLength, "\r\n", 2);
    log.m_iLength += 2;
    log.m_pszData[log.m_iLength] = 0;
}

bool LogDirectoryExists(const char* path) {
    const uint32_t a = plat::get_attributes(path);
    return a != plat::kInvalidAttributes && (a & plat::kAttrDirectory);
}

// Asks for the export's file name until it names a file that may be written (or replaced);
// false when the user cancels.
// Keeps appends out of the log for its lifetime when active.
class ExportHold {
public:
    ExportHold(UsageDataLog& log, bool active)
        : log_(log), active_(active), page_(static_cast<int32_t>(frame::status.CrntPage)) {
        if (active_) log_.m_bExporting = 1;
    }
    // The file-name entry leaves its spelling page shown; the menu goes back when it closes, and
    // that page change is the export's too.
    ~ExportHold() {
        if (!active_) return;
        log_.m_bExporting = 0;
        const int32_t now = static_cast<int32_t>(frame::status.CrntPage);
        log_.m_iExportLeftOn = now != page_ ? now : -1;
        log_.m_iExportBack = now != page_ ? page_ : -1;
    }
    ExportHold(const ExportHold&) = delete;
    ExportHold& operator=(const ExportHold&) = delete;

private:
    UsageDataLog& log_;
    bool active_;
    int32_t page_;
};

bool LogAskExportPath(std::string* path) {
    char name[kLogExportNameMax + 1] = {};
    for (;;) {
        name[0] = 0;
        if (!ui::AskFileName(nullptr, name, kLogExportNameMax, ui::PROMPT_SELECT_SAVE_DIR, nullptr)) return false;
        const std::string full = std::string(DATA_LOG_EXPORT_ROOT) + "\\" + name + ".txt";
        // The name becomes part of a path: one that would leave the folder or not fit is refused.
        if (!plat::valid_data_name(name) || full.size() > kLogMaxPath) {
            ui::message_box(ui::MB_OK, LogFormatted(ui::PROMPT_ERROR_OPENING_FILE, full.substr(0, 300).c_str()).c_str());
            continue;
        }
        if (plat::file_exists(full) && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_FILE_EXISTS) != ui::MB_ANSWER_YES) continue;
        *path = full;
        return true;
    }
}

}  // namespace

UsageDataLog::UsageDataLog() {
    m_pszData = new (std::nothrow) char[DATA_LOG_SIZE + 1]();
    FRAME_CHECK(m_pszData);
}

UsageDataLog::~UsageDataLog() {
    delete[] m_pszData;
    m_pszData = nullptr;
}

std::string DataLogHeader() {
    std::string h;
    auto line = [&h](int prompt, const char* ending) {
        h += ui::PromptText(prompt);
        h += ending;
    };
    line(ui::PROMPT_LOG_CAUTION, "\r\n");
    line(ui::PROMPT_LOG_PERSONAL_COMMUNICATION, "\r\n");
    line(ui::PROMPT_LOG_RESPECT_PRIVACY, "\r\n\r\n");
    line(ui::PROMPT_LOG_TITLE, "\r\n");
    line(ui::PROMPT_LOG_VERSION, "\r\n");
    line(ui::PROMPT_LOG_COMPANY, "\r\n\r\n");
    return h;
}

void DataLogFindLastHeader(UsageDataLog& log) {
    log.m_pszLastDate = nullptr;
    if (!log.m_pszData) return;
    const char* const end = log.m_pszData + log.m_iLength;
    for (char* at = log.m_pszData; at < end;) {
        const uint32_t n = LogLineLength(at, end);
        if (LogIsDayHeader(at, n)) log.m_pszLastDate = at + kLogHeaderDateOffset;
        at += n;
    }
}

int DataLogLoad(UsageDataLog& log) {
    log.m_iLength = 0;
    snprintf(log.m_szPath, sizeof log.m_szPath, "%s", DATA_LOG_PATH);
    if (!log.m_pszData) return 0;
    plat::File f;
    if (!f.open(log.m_szPath, plat::kFileRead, plat::Disposition::OpenExisting)) return 0;
    const std::string header = DataLogHeader();
    std::string first(header.size(), '\0');
    const int64_t got = f.read(first.data(), first.size());
    if (got < 0) return 0;
    first.resize(static_cast<size_t>(got));
    const char* caution = ui::PromptText(ui::PROMPT_LOG_CAUTION);
    const bool has_header = *caution && first.find(caution) != std::string::npos;
    const int64_t begin = has_header ? static_cast<int64_t>(header.size()) : 0;
    const int64_t size = f.size();
    if (size < begin) return 0;
    uint32_t length = 0;
    if (size - begin <= DATA_LOG_SIZE) {
        if (f.seek(begin, plat::SeekFrom::Begin) < 0) return 0;
        length = LogReadAll(f, log.m_pszData, DATA_LOG_SIZE);
    } else {
        length = LogLoadNewest(log, f, begin, size);
    }
    memset(log.m_pszData + length, 0, DATA_LOG_SIZE + 1 - length);
    log.m_iLength = length;
    plat::trace("datalog", "load %u bytes%s", length, has_header ? "" : " without header");
    LogEndLastLine(log);
    return log.m_iLength > 0 ? 1 : 0;
}

void DataLogInit() {
    DataLog.m_bChanged = 0;
    if (!DataLogLoad(DataLog)) {
        // No log on the card (or an empty one): an empty buffer, and nothing to write back until
        // something is logged.
        DataLogClear(1);
        DataLog.m_bChanged = 0;
    }
    DataLogFindLastHeader(DataLog);
}

uint32_t DataLogAddAt(UsageDataLog& log, const char* text, const char* kind, const plat::LocalTime& t, int millis,
                      bool enhanced) {
    if (!log.m_pszData) return 0;
    if (!text) text = "";
    if (!kind) kind = "???";
    log.m_bChanged = 1;
    char time[24];
    LogFormatTime(time, sizeof time, t, millis, enhanced);
    size_t text_length = strlen(text);
    if (text_length + log.m_iLength + DATA_LOG_MARGIN > DATA_LOG_SIZE) {
        LogTrim(log);
        // A text longer than what the trim freed is cut, so that the buffer always holds it.
        const size_t room = DATA_LOG_SIZE - DATA_LOG_MARGIN - std::min(log.m_iLength, DATA_LOG_SIZE - DATA_LOG_MARGIN);
        text_length = std::min(text_length, room);
    }
    char date[16];
    const int year = t.year >= 2000 ? t.year - 2000 : t.year - 1900;
    snprintf(date, sizeof date, "%02d-%02d-%02d", ((year % 100) + 100) % 100, t.month % 100, t.day % 100);

    char* const data = log.m_pszData;
    if (!log.m_pszLastDate || memcmp(log.m_pszLastDate, date, 8) != 0) {
        char header[64];
        const int n = snprintf(header, sizeof header, ui::PromptText(ui::PROMPT_LOG_DAY_HEADER), date);
        if (n > 0 && static_cast<size_t>(n) + 2 < sizeof header) {
            memcpy(header + n, "\r\n", 2);
            memcpy(data + log.m_iLength, header, static_cast<size_t>(n) + 2);
            log.m_pszLastDate = data + log.m_iLength + kLogHeaderDateOffset;
            log.m_iLength += static_cast<uint32_t>(n) + 2;
        }
    }

    const uint32_t start = log.m_iLength;
    char* out = data + start;
    auto put = [&out](const char* s, size_t n) {
        memcpy(out, s, n);
        out += n;
    };
    const bool location = strcmp(kind, "LOC") == 0;
    const bool switch_line = text_length == strlen(text) && (strcmp(text, ui::PromptText(ui::PROMPT_RECORD_ON)) == 0 ||
                                                             strcmp(text, ui::PromptText(ui::PROMPT_RECORD_OFF)) == 0);
    put(time, strlen(time));
    put(" ", 1);
    if (!switch_line) {
        put(kind, std::min<size_t>(strlen(kind), 8));
        put(" ", 1);
    }
    const bool quoted = !location && !switch_line;
    if (quoted) put("\"", 1);
    put(text, text_length);
    if (quoted) put("\"", 1);
    put("\r\n", 2);
    log.m_iLength = static_cast<uint32_t>(out - data);
    *out = 0;
    return start;
}

uint32_t DataLogAdd(const char* text, const char* kind) {
    if (DataLog.m_bExporting) return DataLog.m_iLength;
    if (plat::trace_enabled())
        plat::trace_line(std::string("datalog add ") + (kind ? kind : "???") + " " +
                         device::OutputQuoted(text ? text : "", text ? static_cast<int>(strlen(text)) : 0));
    const plat::LocalTime t = plat::local_time();
    // The device's time of day has whole seconds; the program clock's milliseconds within its
    // second stand for the fraction.
    const int millis = static_cast<int>(plat::now_ms() % 1000);
    return DataLogAddAt(DataLog, text, kind, t, millis, static_cast<int32_t>(frame::Globals.EnhancedKXM) != 0);
}

namespace {
bool LogIsOn() { return static_cast<int32_t>(frame::Globals.DataLogging) != 0; }
}  // namespace

bool DataLogRecordsPositions() { return LogIsOn() && static_cast<int32_t>(frame::Globals.EnhancedKXM) != 0; }

void LogActivation(const char* text, int length, const char* kind, int recorded) {
    if (!LogIsOn()) return;
    if (!text || length <= 0) {
        if (recorded) DataLogAdd(ui::PromptText(ui::PROMPT_DIGITIZED_NO_TEXT), kind);
        return;
    }
    const std::string t(text, strnlen(text, static_cast<size_t>(length)));
    if (t.empty()) return;
    if (t.size() == 1 && kind && strcmp(kind, "PAG") == 0) kind = "SPE";
    DataLogAdd(t.c_str(), kind);
}

void DataLogPageChange(int page) {
    const int current = static_cast<int32_t>(frame::status.CrntPage);
    // Only the first page change after an export can be its way back.
    const bool export_way_back = DataLog.m_iExportBack >= 0 && current == DataLog.m_iExportLeftOn &&
                                 page == DataLog.m_iExportBack;
    DataLog.m_iExportLeftOn = DataLog.m_iExportBack = -1;
    if (!LogIsOn() || export_way_back) return;
    if (page == vocab::TOOLBOX_PAGE || current == vocab::TOOLBOX_PAGE || page == current) return;
    if (page < 0 || page >= vocab::MAX_PAGES || current < 0 || current >= vocab::MAX_PAGES) return;
    const char* from = vocab::pageState.PageNames[current];
    const char* to = vocab::pageState.PageNames[page];
    if (!from[0] && !to[0]) return;
    char line[200];
    snprintf(line, sizeof line, ui::PromptText(ui::PROMPT_PAGE_TRANSITION_LOG), from, to);
    DataLogAdd(line, "CTL");
}

void DataLogAreaChange(int new_area) {
    if (!LogIsOn()) return;
    char from[vocab::AREA_NAME_LEN + 1], to[vocab::AREA_NAME_LEN + 1];
    vocab::GetAreaName(static_cast<int32_t>(frame::Globals.Area), from);
    vocab::GetAreaName(new_area, to);
    char line[200];
    snprintf(line, sizeof line, ui::PromptText(ui::PROMPT_SWITCH_LOG), from, to);
    DataLogAdd(line, "CTL");
}

void DataLogSpokenText() {
    char* const message = language::msgParser.PlayingMessage;
    if (!message || language::msgParser.PlayPosition < 0) return;
    const size_t size = strlen(message);
    size_t at = static_cast<size_t>(language::msgParser.PlayPosition);
    if (at >= size) return;
    const size_t from = at;
    auto lead = [](unsigned char c) {
        return c == language::EL_FUNCTION || c == language::EL_FUNCTION_ARG1 || c == language::EL_FUNCTION_ARG2;
    };
    while (at < size && !lead(static_cast<unsigned char>(message[at]))) ++at;
    if (at == from) return;
    if (LogIsOn()) DataLogAdd(std::string(message + from, at - from).c_str(), "CTL");
    if (at + 1 < size && static_cast<unsigned char>(message[at]) == language::EL_FUNCTION &&
        static_cast<unsigned char>(message[at + 1]) == FN_KXM_MARKER)
        at += 2;
    language::msgParser.PlayPosition = static_cast<int32_t>(at);
}

void DataLogSave(int to_card) {
    UsageDataLog& log = DataLog;
    if (!log.m_pszData) return;
    std::string path;
    std::unique_ptr<ui::ProgressBox> panel;
    // An export writes the log as it is when asked: asking for the name goes to the spelling
    // page and back, and those page changes must end up neither in the file nor in the log.
    const ExportHold hold(log, !to_card);
    if (to_card) {
        if (!log.m_bChanged) return;
        // A cleared log is written as the header alone, so that the old entries do not come
        // back at the next start.
        path = DATA_LOG_PATH;
    } else {
        if (log.m_iLength == 0) return;
        if (!LogAskExportPath(&path)) {
            ui::MenuRedraw();
            return;
        }
        ui::MenuRedraw();
        panel = std::make_unique<ui::ProgressBox>(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    }
    snprintf(log.m_szPath, sizeof log.m_szPath, "%s", path.c_str());
    const bool written = LogWriteFile(log, path);
    if (panel) panel.reset();
    plat::trace("datalog", "save %s %s %u bytes", to_card ? "card" : "export", written ? "wrote" : "failed", log.m_iLength);
    if (!written) {
        // The log stays marked as changed: the next save tries again.
        ui::message_box(ui::MB_OK, LogFormatted(ui::PROMPT_ERROR_OPENING_FILE, path.c_str()).c_str());
        return;
    }
    if (to_card) {
        log.m_bChanged = 0;
        return;
    }
    ui::message_box(ui::MB_OK, LogFormatted(ui::PROMPT_KXM_DATA_SAVED_TO, path.c_str()).c_str());
}

void DataLogExport() {
    if (DataLog.m_iLength == 0 || ui::testMode.TestModeWord.load() == kLogTransfersOffMode) return;
    if (!LogDirectoryExists(DATA_LOG_EXPORT_ROOT)) {
        ui::message_box(ui::MB_OK, LogFormatted(ui::PROMPT_STORAGE_NOT_AVAILABLE, DATA_LOG_EXPORT_ROOT).c_str());
        return;
    }
    DataLogSave(0);
}

void DataLogClear(int force) {
    UsageDataLog& log = DataLog;
    if (!force && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_DELETE_ALL_LOGGED_DATA_Q) != ui::MB_ANSWER_YES) return;
    if (log.m_pszData) memset(log.m_pszData, 0, DATA_LOG_SIZE + 1);
    log.m_iLength = 0;
    log.m_bChanged = 1;
    log.m_pszLastDate = nullptr;
    plat::trace("datalog", "clear");
}

void DataLogShutdown() { DataLogSave(1); }

}  // namespace apps
