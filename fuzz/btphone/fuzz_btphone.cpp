// Fuzz target over what a Bluetooth phone sends: the input is cut into lines at CR and LF and
// each goes through the phone's reply dispatcher, with messaging on in PDU mode so that listing
// headers, PDU lines, storage and report answers reach their handlers. The phone's state must
// stay in its ranges: at most 1024 messages, texts terminated and no longer than 149
// characters, battery and signal 0 to 5, an indicator map of at most 64 positions.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/bt_phone.h"

namespace {

// A phone with messaging found, whose commands go nowhere (there is no module).
class FuzzPhone : public comm::BTPhone {
public:
    void Start() {
        hf_link_->m_connected = 1;
        ServiceConnected();
        msg_mode_ = 1;
        pdu_mode_ = 1;
        sup_read_ = sup_write_ = sup_recv_ = comm::BT_STORE_ME | comm::BT_STORE_SM;
        sel_read_ = sel_write_ = sel_recv_ = comm::BT_STORE_ME;
    }

protected:
    void SendToLink(const char*, int) override {}
    bool SwitchLink(bool) override { return true; }
};

void Check(const FuzzPhone& p) {
    const int count = p.MessageCount();
    if (count < 0 || count > comm::kBtSmsSlots) abort();
    for (int i = 0; i < count; ++i) {
        const comm::SmsRecord& r = p.Record(i);
        if (!std::memchr(r.text, 0, sizeof r.text) || std::strlen(r.text) > 149 || r.length != std::strlen(r.text))
            abort();
    }
    if (p.BatteryLevel() < 0 || p.BatteryLevel() > 5 || p.SignalLevel() < 0 || p.SignalLevel() > 5) abort();
    if (p.IndicatorCount() > 64) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPhone& phone = *new FuzzPhone;
    phone.Start();
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\r' || data[i] == '\n') {
            if (!line.empty()) phone.Dispatch(line.data(), static_cast<int>(line.size()));
            line.clear();
        } else if (line.size() < 4096) {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    Check(phone);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
