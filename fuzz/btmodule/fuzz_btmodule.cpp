// Fuzz target over the Bluetooth module's protocol text and the paired-device file. The first
// byte chooses (modulo 3): 0 the rest as module reply lines (cut at LF, as the reader cuts
// them), each through the reply classification, its words, the inquiry, banner, switch-report
// and configuration parsers, whose results must stay within their bounds; 1 the rest as a
// "BTDEVICES" file: the loaded table holds 32 records whose addresses have the address form,
// and writing it back and loading again gives the same table; 2 the rest as a line for the
// trace escape, which must give printable text of bounded length.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/bt_devices.h"
#include "comm/bt_parse.h"

namespace {

void Lines(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        start = end;
        const comm::BtReply reply = comm::BtClassifyReply(line);
        const comm::BtWords w = comm::BtSplitReply(line, reply);
        if (w.count < 0 || w.count > comm::BtWords::kMax) abort();
        for (int i = 0; i < w.count; ++i) {
            const int id = comm::BtLinkId(w.word[i]);
            if (id < -1 || id > 254) abort();
        }
        const comm::BtInquiryLine q = comm::BtParseInquiry(line);
        if (q.kind == comm::BtInquiryLine::Count && (q.count < 0 || q.count > 9)) abort();
        if (q.kind == comm::BtInquiryLine::Device && !comm::BtIsAddress(q.address)) abort();
        int v[4];
        comm::BtParseBanner(line, v);
        const comm::BtSwitchReport s = comm::BtParseSwitchReport(line);
        if (s.valid && (s.battery < 0 || s.battery > 100 || s.state < 0 || s.state > 7 || s.text.size() != 8)) abort();
        const comm::BtConfigLine c = comm::BtParseConfigLine(line, "ZYN Tolvern");
        if (c.points < 0 || c.points > 4 || c.name.size() > comm::BT_NAME_MAX || c.pin.size() > 4) abort();
        if (!c.paired.empty() && !comm::BtIsAddress(c.paired)) abort();
        if (!c.address.empty() && c.address.size() != comm::BT_ADDR_LEN) abort();
    }
}

void File(const std::string& bytes) {
    const std::vector<comm::BtDeviceRecord> t = comm::BtDevicesFromBytes(bytes);
    if (t.size() != comm::BT_PAIRED_MAX) abort();
    for (const comm::BtDeviceRecord& r : t) {
        if (!r.empty() && !comm::BtIsAddress(r.address)) abort();
        if (r.name.size() > comm::BT_NAME_MAX || r.modules > 3) abort();
    }
    const std::string out = comm::BtDevicesToBytes(t);
    if (out.size() != comm::BT_DEVICES_FILE_SIZE) abort();
    const std::vector<comm::BtDeviceRecord> back = comm::BtDevicesFromBytes(out);
    for (size_t i = 0; i < t.size(); ++i)
        if (back[i].address != t[i].address || back[i].name != t[i].name || back[i].profiles != t[i].profiles ||
            back[i].modules != t[i].modules || back[i].auto_connect != t[i].auto_connect)
            abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: Lines(rest); break;
    case 1: File(rest); break;
    default: {
        const std::string t = comm::BtLineForTrace(rest);
        if (t.size() > 4 * 120 + 3) abort();
        for (char c : t)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) abort();
        break;
    }
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
