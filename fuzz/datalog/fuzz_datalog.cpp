// Fuzz target over the usage data log's loader. The input is "DATA.LOG"; it is loaded as at
// start, and the log held against what the file holds: the text after the header of the
// screen language when the file begins with it (the caution line within the header's length),
// else the whole file; of a longer text than the buffer holds its newest whole lines behind
// their day header; a line end after an unended last line. Entries are then appended (one longer than a
// trim frees among them), which must keep the buffer's bound and whole lines at its end, and the
// log is saved and loaded back unchanged.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named
// on the command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/datalog.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "../scratch_root.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

// A day header line of the English screen texts, line end included.
bool DayHeader(const std::string& text, size_t at, size_t end) {
    return end - at == 23 && text.compare(at, 4, "*[YY") == 0;
}

// The line end after `at`, or the text's end.
size_t LineEnd(const std::string& text, size_t at) {
    const size_t lf = text.find('\n', at);
    return lf == std::string::npos ? text.size() : lf + 1;
}

// What the log holds after a load; `exact` is false when a last line without its line end met
// a full buffer, which a trim then makes room in (the bound and the line end are checked).
std::string Expected(const std::string& file, bool* exact) {
    const std::string header = apps::DataLogHeader();
    const std::string first = file.substr(0, header.size());
    std::string text = first.find("        ### CAUTION ###") != std::string::npos ? file.substr(std::min(file.size(), header.size())) : file;
    if (text.size() > apps::DATA_LOG_SIZE) {
        // The newest whole lines within the buffer less a day header line and a line end,
        // behind the newest day header of the lines before them.
        const size_t tail = text.size() - (apps::DATA_LOG_SIZE - 25);
        const size_t start = text[tail - 1] == '\n' ? tail : LineEnd(text, tail);
        std::string front;
        if (start < text.size() && !DayHeader(text, start, LineEnd(text, start)))
            for (size_t at = 0; at < start; at = LineEnd(text, at))
                if (DayHeader(text, at, LineEnd(text, at))) front = text.substr(at, 23);
        text = front + text.substr(start);
    }
    *exact = text.empty() || text.back() == '\n' || text.size() + 2 <= apps::DATA_LOG_SIZE;
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 300000) return 0;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("datalog", {"\\Storage Card", "\\Storage Card\\VOC"});
    const std::string file(reinterpret_cast<const char*>(data), size);
    Check(plat::write_file_atomic(apps::DATA_LOG_PATH, file));
    apps::DataLogInit();
    const std::string held = apps::DataLog.text();
    bool exact = true;
    const std::string expected = Expected(file, &exact);
    Check(exact ? held == expected : held.size() <= apps::DATA_LOG_SIZE && held.compare(held.size() - 2, 2, "\r\n") == 0);
    Check(apps::DataLog.m_bChanged == 0);   // a load leaves nothing to write back

    const plat::LocalTime t{2024, 3, 1, 10, 15, 0, 5};
    const std::string text = size > 0 ? std::string(static_cast<size_t>(data[0]) * 1200, 'w') : std::string();
    for (const char* kind : {"PAG", "LOC", "CTL"}) {
        const uint32_t at = apps::DataLogAddAt(apps::DataLog, text.c_str(), kind, t, 0, size % 2 != 0);
        Check(apps::DataLog.m_iLength <= apps::DATA_LOG_SIZE);
        Check(at < apps::DataLog.m_iLength);
        Check(apps::DataLog.m_pszData[apps::DataLog.m_iLength] == 0);
        const std::string after = apps::DataLog.text();
        Check(after.compare(after.size() - 2, 2, "\r\n") == 0);
        Check(after.compare(at, 8, "10:15:00") == 0);
    }
    const std::string saved = apps::DataLog.text();
    apps::DataLogSave(1);
    Check(apps::DataLog.m_bChanged == 0);
    apps::DataLogInit();
    Check(apps::DataLog.text() == saved);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
