// Fuzz target over the modem card's AT replies. The input is what a modem sends, cut into lines
// at CR and LF; each line goes through the link's reader (without a port: it is classified and
// queued, the queue bounded) and through every answer parser, whose results must stay in their
// ranges: bars 0 to 5, call ids 1 to 99, numbers of at most 40 characters, message lengths 1 to
// 176 octets, used counts not above the room, bands 0 to 10 or 65535.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/modem_at.h"
#include "comm/modem_link.h"

namespace {

void CheckLine(const std::string& line) {
    int rssi = 0, index = 0, used = 0, total = 0, ref = 0, current = 0, a = 0, b = 0, c = 0;
    if (comm::ModemParseCsq(line, &rssi)) {
        const int bars = comm::ModemRssiBars(rssi);
        if (bars < 0 || bars > 5 || (rssi > 31 && rssi != 99)) abort();
    }
    std::string number;
    if (comm::ModemParseClip(line, &number) && number.size() > 40) abort();
    comm::ModemCall call;
    if (comm::ModemParseClcc(line, &call) && (call.id < 1 || call.id > 99 || call.stat > 5 || call.number.size() > 40))
        abort();
    if (comm::ModemParseCmti(line, &index) && (index < 0 || index > 65535)) abort();
    if (comm::ModemParseCpms(line, &used, &total) && (used > total || used < 0)) abort();
    comm::ModemListEntry e;
    if (comm::ModemParseCmgl(line, &e) && (e.length < 1 || e.length > 176 || e.stat > 4)) abort();
    if (comm::ModemParseCmgr(line, &e) && (e.length < 1 || e.length > 176)) abort();
    if (comm::ModemParseCmgs(line, &ref) && (ref < 0 || ref > 255)) abort();
    if (comm::ModemParseCsca(line, &number) && (number.empty() || number.size() > 21)) abort();
    std::vector<int> bands;
    if (comm::ModemParseBands(line, &current, &bands)) {
        if (bands.size() >= comm::kModemMaxFields) abort();
        for (int band : bands)
            if (band < 0 || (band > 10 && band != 65535)) abort();
    }
    if (comm::ModemParseVersion(line, &a, &b, &c) && (a <= 0 || a > 999999 || b < 0 || c < 0)) abort();
    std::vector<std::string> fields;
    if (comm::ModemSplitFields(line, &fields) && (fields.empty() || fields.size() > comm::kModemMaxFields)) abort();
    if (comm::ModemLineForTrace(line).size() > 4 * 200 + 3) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static comm::ModemLink& link = *new comm::ModemLink;
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\r' || data[i] == '\n') {
            if (!line.empty() && line.size() <= comm::kModemMaxLine) {
                CheckLine(line);
                link.FeedLine(line);
            }
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
