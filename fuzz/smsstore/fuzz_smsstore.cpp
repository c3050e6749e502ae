// Fuzz target over the Bluetooth phone's message store file "sms" as the phone loads it. The
// input is the file. At most 1024 messages are kept, each with a sender, a text that ends inside
// its field and a length no longer than the text, none marked as held by the phone; written back
// as records and loaded again, the same messages come back.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/bt_phone.h"

namespace {

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<comm::SmsRecord> records = comm::BtSmsRecordsFromBytes(bytes);
    if (records.size() > static_cast<size_t>(comm::kBtSmsSlots)) abort();
    std::string again;
    for (const comm::SmsRecord& r : records) {
        if (!Terminated(r.stamp, sizeof r.stamp) || !Terminated(r.number, sizeof r.number) ||
            !Terminated(r.text, sizeof r.text))
            abort();
        if (!r.number[0] || !r.length || r.length > std::strlen(r.text) || r.on_phone || r.storage) abort();
        again.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    const std::vector<comm::SmsRecord> reloaded = comm::BtSmsRecordsFromBytes(again);
    if (reloaded.size() != records.size()) abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (std::memcmp(&reloaded[i], &records[i], sizeof(comm::SmsRecord)) != 0) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
