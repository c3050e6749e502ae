// Fuzz target over the usage data log's loader. The input is "DATA.LOG"; it is loaded as at
// start, and the log held against what the file holds: the text after the header of the
// screen language when the file begins with it (the caution line within the header's length),
// else the whole file, at most the buffer's size. Entries are then appended (one longer than a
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

std::string Expected(const std::string& file) {
    const std::string header = apps::DataLogHeader();
    const std::string first = file.substr(0, header.size());
    const std::string text = first.find("        ### CAUTION ###") != std::string::npos ? file.substr(std::min(file.size(), header.size())) : file;
    return text.substr(0, apps::DATA_LOG_SIZE);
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
    Check(held == Expected(file));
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
