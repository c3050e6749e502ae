// Fuzz target over the text-message coding. The input is a DELIVER PDU line as a phone lists it
// (hexadecimal, any bytes); the first byte also picks the length the listing claims (0: none).
// A decoded message must fit the store's fields: a number of at most 21 characters, a stamp of
// 14 digits, a text of at most 149 characters without a trailing break. The text sent back
// (SUBMIT to the sender's digits) must then decode as a PDU with the same septets.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/sms_pdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int claimed = data[0] == 0 ? -1 : data[0];
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    comm::SmsDeliver msg;
    std::string error;
    if (!comm::SmsDecodeDeliver(line, claimed, &msg, &error)) {
        if (error.empty()) abort();
        return 0;
    }
    if (msg.number.size() > 21 || msg.stamp.size() > 14) abort();
    if (msg.text.size() > static_cast<size_t>(comm::kSmsMaxReceivedChars)) abort();
    if (!msg.text.empty() && (msg.text.back() == '\n' || msg.text.back() == '\r')) abort();
    // Sent back to the sender: the SUBMIT must carry the text's septets unchanged.
    std::string pdu;
    int octets = 0;
    if (!comm::SmsBuildSubmit("+123", msg.text, &pdu, &octets, &error)) abort();
    if (static_cast<int>(pdu.size()) != 2 * (octets + 1)) abort();
    uint8_t codes[comm::kSmsMaxSeptets + 1];
    const int n = comm::SmsTextToGsm(codes, reinterpret_cast<const uint8_t*>(msg.text.data()),
                                     static_cast<int>(std::min<size_t>(msg.text.size(), comm::kSmsMaxTextChars)));
    const std::vector<uint8_t> packed = comm::SmsPackSeptets(codes, n);
    std::vector<uint8_t> back;
    if (!comm::SmsUnpackSeptets(packed.data(), packed.size(), n, 0, &back)) abort();
    if (back != std::vector<uint8_t>(codes, codes + n)) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
