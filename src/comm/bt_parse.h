// The text of the Bluetooth modules' command protocol as pure functions over one line: the
// reply keywords, the configuration dump's settings and their count, class of device to
// profile bits, the firmware banner, the inquiry lines, the switch reports and the protocol
// line trace. The driver (BTModule.cpp) acts on what these return; the fuzz targets and
// the tests call them directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace comm {

// Profile bits shared by the modules, the links and the paired-device table.
inline constexpr uint16_t BT_SERIAL = 1, BT_PHONE = 2, BT_SPEAKER = 4, BT_REMOTE = 8, BT_HID = 16,
                          BT_COMPUTER = 32, BT_SWITCH = 64, BT_HEADSET = 128, BT_PHONE_SERIAL = 0x100;
// A module's configuration verifies when its dump counts this many matching values.
inline constexpr int BT_MOD_NUM_CONFIG = 22;
// Bluetooth addresses as the module prints them ("00:07:80:12:34:56").
inline constexpr size_t BT_ADDR_LEN = 17;
inline constexpr size_t BT_NAME_MAX = 256;

// The reply keywords in the order they are tried; the first that starts the line (compared
// without case over the keyword's length) wins.
enum class BtReply {
    None, Auth, Call, Connect, HfpAg, Hfp, InquiryPartial, Inquiry, NameError, Name, NoCarrier,
    Pair, Ready, Ring, SyntaxError, Wrap,
};
BtReply BtClassifyReply(std::string_view line);
// The keyword's text ("NO CARRIER"); "" for None.
const char* BtReplyKeyword(BtReply reply);

// The words of a reply after its keyword, split at blanks (CR and LF count as blanks); a
// double-quoted word keeps its blanks and loses its quotes. At most max words.
struct BtWords {
    static constexpr int kMax = 6;
    std::string word[kMax];
    int count = 0;
    // The text after the keyword and the first word, from its first non-blank (CR LF cut).
    std::string rest_after_first;
};
BtWords BtSplitReply(std::string_view line, BtReply reply);

// A decimal link id (0 to 254) or -1 when the word is not one.
int BtLinkId(const std::string& word);

// Whether two addresses are the same device: 17 characters compared without case. An empty
// or short address matches nothing.
bool BtSameAddress(std::string_view a, std::string_view b);
// Whether a word has the form of an address (17 characters of hexadecimal pairs and colons).
bool BtIsAddress(std::string_view word);

// Class of device to profile bits: 0x21FBA computer access, 0x21FB5 switch; else by the major
// device class: phone 2, audio 4, anything else serial 1.
uint16_t BtClassProfiles(uint32_t class_of_device);

// The firmware banner "WRAP ... (major.minor.patch build N)": false when the text in the
// brackets does not read so (the version is all zero then).
bool BtParseBanner(std::string_view line, int version[4]);

// An "INQUIRY" reply: either the count of devices that will follow (a single digit whose rest
// of line, CR LF included, is at most 3 characters) or one device (address and class).
struct BtInquiryLine {
    enum Kind { Invalid, Count, Device } kind = Invalid;
    int count = 0;
    std::string address;
    uint32_t class_of_device = 0;
};
BtInquiryLine BtParseInquiry(std::string_view line);

// One line of the module's configuration dump ("SET BT NAME ZYN Tolvern") as the configuration
// reader takes it: the points it adds to the configuration count and what it says about the
// module (each field is set only when the line gives it).
struct BtConfigLine {
    int points = 0;
    std::string pin;       // SET BT AUTH * PIN
    std::string address;   // SET BT BDADDR: the module's own address
    std::string name;      // SET BT NAME
    std::string paired;    // SET BT PAIR ADDRESS KEY: a device the module is paired with
    bool has_gain = false; // SET CONTROL GAIN IN OUT (hexadecimal)
    int gain_in = 0, gain_out = 0;
};
// model_name: the device's model name, which the module's name must begin with.
BtConfigLine BtParseConfigLine(std::string_view line, std::string_view model_name);
// Whether a dump line ends the dump: shorter than 4 characters, or "SET\r".
bool BtConfigDumpEnd(std::string_view line);

// A switch report: first byte 0xFF, at least 9 bytes; the switch state from the hexadecimal
// digit at 2, the battery from the digits at 5 and 6 ((r - 194) x 100 / 41, kept to 0..100),
// and the 8 characters from position 1 as the report text.
struct BtSwitchReport {
    bool valid = false;
    int state = 0;      // low 3 bits
    int battery = 0;    // percent
    std::string text;
};
BtSwitchReport BtParseSwitchReport(std::string_view line);

// The profile bits as names joined by " | " in bit order ("None" for 0).
std::string BtProfileText(uint16_t bits);

// Traces one protocol line of a port: line COM5 tx "SET BT NAME x\r". Control bytes,
// quotes and backslashes are escaped and a line is cut at 120 bytes (marked "...").
void BtTraceLine(const std::string& port, bool tx, const char* bytes, size_t n);
std::string BtLineForTrace(std::string_view bytes);

}  // namespace comm
