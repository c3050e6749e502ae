// Text messages on the air: the GSM 7-bit default alphabet (3GPP TS 23.038) against the device's
// Latin-1 text, and the PDUs of 3GPP TS 23.040 that both phone back ends exchange with the phone
// or modem in PDU mode: SMS-SUBMIT built for sending, SMS-DELIVER read from a phone's store.
//
// GSM codes are held one per byte (0 to 127); code 27 is the escape to the extension table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace comm {

// The most septets one message carries, and the most characters a message text may have (the
// callers cut what the user types to this many).
inline constexpr int kSmsMaxSeptets = 160;
inline constexpr int kSmsMaxTextChars = 150;
// The most characters of a received text kept for display.
inline constexpr int kSmsMaxReceivedChars = 149;
// The most digits an address holds (TS 23.040 9.1.2.5: 10 octets).
inline constexpr int kSmsMaxAddressDigits = 20;

// The Latin-1 character of a code of the main table or of the extension table; 0xFF when the
// code has none on the device (the Greek capitals, the escape, unused extension codes).
uint8_t GsmMainChar(int code);
uint8_t GsmExtensionChar(int code);

// Device text (count Latin-1 bytes) to GSM codes, one per byte: a character of the main table is
// its code, one of the extension table the pair 27 and its code, any other character the code of
// '?'. At most kSmsMaxSeptets codes are written (never half an escape pair) and a terminating 0,
// so out holds kSmsMaxSeptets + 1 bytes. Returns the number of codes.
int SmsTextToGsm(uint8_t* out, const uint8_t* in, int count);

// GSM codes (count of them) to device text in out (outSize bytes, always terminated when
// outSize >= 1). Code 0 pairs with the code after it: 0 0 is a line break, 0 and another code
// are '@' and that code. Escape 27 pairs with the code after it: an extension character, or a
// blank and the main character when the extension table has none. A 0 or 27 at the end is a line
// break or a blank. Line feeds become CR LF. A code with no device character becomes '?'. Output
// stops before the piece that would not fit.
void SmsConvertText(char* out, int outSize, const uint8_t* in, int count);

// Septets packed the GSM way (septet n in bits 7n .. 7n+6, least significant first), starting
// after fill_bits zero bits; and the reverse, reading count septets after skipping fill_bits.
// Unpack returns false when the octets are too few.
std::vector<uint8_t> SmsPackSeptets(const uint8_t* septets, int count, int fill_bits = 0);
bool SmsUnpackSeptets(const uint8_t* octets, size_t size, int count, int fill_bits, std::vector<uint8_t>* out);

// The destination address of a SUBMIT in hexadecimal: the number of digits, the type of number
// (0x91 international when the number starts with '+', else 0x81) and the digits as swapped
// semi-octets, an odd last digit paired with F. Blanks, '-', '.', '(' and ')' are dropped; '*'
// and '#' are kept as the semi-octets A and B. False (why in *error) for an empty number, one
// longer than kSmsMaxAddressDigits or one with another character.
bool SmsEncodeAddress(const std::string& number, std::string* hex, std::string* error);

// An SMS-SUBMIT PDU in upper-case hexadecimal for the text (Latin-1, cut to kSmsMaxTextChars
// characters) to the number: service centre 00 (the phone's own), first octet 0x11, reference 0,
// protocol 0, data coding 0 (7-bit default alphabet), validity 0xFF, the user-data length in
// septets and the packed codes. *tpdu_octets gets the length the AT+CMGS/AT+CMGW command names
// (the PDU without the service-centre octet).
bool SmsBuildSubmit(const std::string& number, const std::string& text, std::string* pdu, int* tpdu_octets,
                    std::string* error);

// One received message.
struct SmsDeliver {
    std::string number;  // the sender: digits ('+' first for an international number), or the
                         // name of an alphanumeric sender
    std::string stamp;   // the service centre's time stamp: 14 digit characters, year first
    std::string text;    // Latin-1, at most kSmsMaxReceivedChars, trailing blanks and breaks removed
    int dcs = 0;         // the data coding scheme
    bool has_header = false;  // a user-data header (concatenation, ports ...) was skipped
};

// Whether a data coding scheme names text in the 7-bit default alphabet (the only kind the
// device shows); otherwise *why says what it is.
bool SmsCodingIsDefaultText(int dcs, std::string* why);

// Decodes an SMS-DELIVER PDU as a phone lists it: hexadecimal, the service-centre address first;
// trailing CR, LF and NUL ignored. tpdu_octets is the length the listing's header gave (the PDU
// without the service-centre part), or -1 when unknown. False, with the reason in *error, for
// anything that is not a whole, well-formed DELIVER of 7-bit text; *out is only set on success.
bool SmsDecodeDeliver(const std::string& hex, int tpdu_octets, SmsDeliver* out, std::string* error);

}  // namespace comm
