// The GSM 7-bit text coding and the SUBMIT and DELIVER PDUs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/sms_pdu.h"

namespace {

// Returns the codes by the length the call reports. The buffer has one byte more than the longest
// message, for the zero that ends it.
std::vector<uint8_t> ToGsm(const std::string& latin1) {
    uint8_t out[comm::kSmsMaxSeptets + 1];
    // Filled with a value other than zero, so that the check of out[n] fails if the closing zero
    // is not written.
    memset(out, 0xEE, sizeof out);
    const int n = comm::SmsTextToGsm(out, reinterpret_cast<const uint8_t*>(latin1.data()), static_cast<int>(latin1.size()));
    EXPECT_EQ(out[n], 0);
    // The length has to come from n and not from a search for the zero, because code 0 is also
    // '@'.
    return std::vector<uint8_t>(out, out + n);
}

std::string FromGsm(const std::vector<uint8_t>& codes, int outSize = 400) {
    // One byte more than the converter is told of; the '#' in it must survive.
    std::vector<char> out(static_cast<size_t>(outSize) + 1, '#');
    comm::SmsConvertText(out.data(), outSize, codes.data(), static_cast<int>(codes.size()));
    EXPECT_EQ(out[static_cast<size_t>(outSize)], '#') << "written past the buffer";
    // Reads up to the first zero, so the tests also depend on the converter ending its text within
    // outSize.
    return out.data();
}

TEST(GsmText, DeviceTextToCodes) {
    const struct {
        std::string text;
        // '@' is 64 in ASCII but 0 in the GSM alphabet, where 64 stands for the inverted
        // exclamation mark, so codes cannot be copied through. Brackets, braces and the like cost
        // two septets, 27 and a second code.
        std::vector<uint8_t> codes;
    } cases[] = {
        {"Hi @", {'H', 'i', ' ', 0}},
        {"[", {27, 60}},
        {"a{}\\^~|]", {'a', 27, 40, 27, 41, 27, 47, 27, 20, 27, 61, 27, 64, 27, 62}},
        {"\xA3\xA5\xE8\xE7\xE0\xDF\xA7\xBF\xA1", {1, 3, 4, 9, 127, 30, 95, 96, 64}},
        {"\r\n", {13, 10}},
        {"\x0C\xF0", {27, 10, 27, 101}},
        // No code on the air: '?', a real septet, never 0xA2 or a Greek capital's code.
        {"\xFF", {63}},
        {"\xA2\xC7\x80", {63, 63, 63}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToGsm(c.text), c.codes);
    }
}

TEST(GsmText, OutputHoldsOneMessageAndNeverHalfAnEscapePair) {
    // 150 plain characters all go (the caller's limit), up to the 160 septets of one message.
    EXPECT_EQ(ToGsm(std::string(150, 'a')).size(), 150u);
    // The conversion holds to the septets of one message; the lower limit of 150 belongs to
    // SmsBuildSubmit, as LayoutAndLength shows.
    EXPECT_EQ(ToGsm(std::string(170, 'a')).size(), 160u);
    // 159 plain and then '[': the pair does not fit, so neither half is written.
    const std::vector<uint8_t> cut = ToGsm(std::string(159, 'a') + "[");
    EXPECT_EQ(cut.size(), 159u);
    EXPECT_NE(cut.back(), 27);
    // The counterpart: 158 and the two septets of the pair make exactly 160, so the pair is kept.
    EXPECT_EQ(ToGsm(std::string(158, 'a') + "[").size(), 160u);
}

TEST(GsmText, CodesToDeviceText) {
    const struct {
        // Code 0 depends on what follows. Before another character it is '@'; two in a row, or one
        // at the end, give a line break. Three zeros are thus a pair and a last one, two line
        // breaks. An escape whose second code has no character gives a blank, and that code is
        // then read by itself: 27 65 is a blank and A.
        std::vector<uint8_t> codes;
        std::string text;
    } cases[] = {
        {{0}, "\r\n"},
        {{0, 0}, "\r\n"},
        {{27, 60}, "["},
        {{27, 65}, " A"},
        {{27}, " "},
        {{'a', 0}, "a\r\n"},
        {{0, 'a'}, "@a"},
        {{0, 27, 60}, "@["},
        {{0, 0, 0}, "\r\n\r\n"},
        // The second half of an escape pair starts nothing of its own.
        {{27, 27, 60}, " ["},
        {{'a', 10, 'b'}, "a\r\nb"},
        {{'a', 13, 10}, "a\r\n"},
        {{9, 1, 127}, "\xE7\xA3\xE0"},
        // A Greek capital has no device character.
        {{16, 'x'}, "?x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.codes));
        EXPECT_EQ(FromGsm(c.codes), c.text);
    }
}

TEST(GsmText, ConversionStopsAtTheBufferWithoutSplittingALineBreak) {
    // The size includes the closing zero, so 3 bytes hold two characters.
    EXPECT_EQ(FromGsm({'a', 'b', 'c'}, 3), "ab");
    // The line feed becomes CR LF, which with 'a' and the zero needs 4 bytes. It is dropped whole
    // and leaves no lone CR.
    EXPECT_EQ(FromGsm({'a', 10}, 3), "a");
    EXPECT_EQ(FromGsm({'a'}, 1), "");
    char untouched = 'x';
    // With size 0 there is no room even for the closing zero, so nothing may be written.
    comm::SmsConvertText(&untouched, 0, reinterpret_cast<const uint8_t*>("a"), 1);
    EXPECT_EQ(untouched, 'x');
}

TEST(GsmText, EveryDeviceCharacterWithACodeReadsBack) {
    // '@' (code 0) alone at the end reads as a line break: phones pad with code 0.
    EXPECT_EQ(FromGsm(ToGsm("@x")), "@x");
    for (int c = 1; c < 256; ++c) {
        if (c == '@') continue;
        // A line feed reads back as CR LF, so it cannot compare equal; line breaks have cases of
        // their own above.
        if (c == '\n' || c == '\r') continue;
        const std::string one(1, static_cast<char>(c));
        const std::vector<uint8_t> codes = ToGsm(one);
        if (codes == std::vector<uint8_t>{63} && c != '?') continue;
        EXPECT_EQ(FromGsm(codes), one) << c;
    }
}

TEST(Septets, PackAndUnpack) {
    // "hellohello" from TS 23.040's packing example.
    const std::string hello = "hellohello";
    // Ten septets are 70 bits and fill 9 octets, the last with two spare bits. The lowest bits go
    // first: 'h' is 68 and the low bit of 'e' (65) becomes the top bit, which gives E8.
    const std::vector<uint8_t> packed = comm::SmsPackSeptets(reinterpret_cast<const uint8_t*>(hello.data()), 10);
    EXPECT_EQ(packed, (std::vector<uint8_t>{0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}));
    std::vector<uint8_t> back;
    ASSERT_TRUE(comm::SmsUnpackSeptets(packed.data(), packed.size(), 10, 0, &back));
    EXPECT_EQ(std::string(back.begin(), back.end()), hello);
    // Behind a header of 6 octets (one fill bit), and too few octets for the count.
    const std::vector<uint8_t> filled = comm::SmsPackSeptets(reinterpret_cast<const uint8_t*>(hello.data()), 10, 49);
    ASSERT_TRUE(comm::SmsUnpackSeptets(filled.data(), filled.size(), 10, 49, &back));
    EXPECT_EQ(std::string(back.begin(), back.end()), hello);
    // 11 septets need 77 bits, so 10 octets, and there are 9.
    EXPECT_FALSE(comm::SmsUnpackSeptets(packed.data(), packed.size(), 11, 0, &back));
}

TEST(SubmitPdu, Addresses) {
    const struct {
        std::string number;
        // The count of digits, the type (91 after a plus, 81 otherwise), then the digits with each
        // pair swapped. 12345 gives 05 81 21 43 F5, where F fills the odd place. Brackets, blanks
        // and dashes are dropped before counting; '*' and '#' become A and B. More than 20 digits
        // are refused.
        std::string hex;  // empty: refused
    } cases[] = {
        {"12345", "05812143F5"},
        {"123456", "0681214365"},
        {"+4915112345678", "0D91945111325476F8"},
        {"(030) 123-45", "088130103254"},
        {"*31#", "04813AB1"},
        {"", ""},
        {"+", ""},
        {"12+3", ""},
        {"555x", ""},
        {"123456789012345678901", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        std::string hex, error;
        EXPECT_EQ(comm::SmsEncodeAddress(c.number, &hex, &error), !c.hex.empty()) << error;
        if (!c.hex.empty()) EXPECT_EQ(hex, c.hex);
        else EXPECT_FALSE(error.empty());
    }
}

TEST(SubmitPdu, LayoutAndLength) {
    std::string pdu, error;
    int length = 0;
    ASSERT_TRUE(comm::SmsBuildSubmit("12345", "hellohello", &pdu, &length, &error));
    EXPECT_EQ(pdu, "00110005812143F50000FF0AE8329BFD4697D9EC37");
    // The length leaves out the first octet, the empty service centre: 21 octets in all, 20
    // counted.
    EXPECT_EQ(length, 20);
    // 160 characters are cut to 150; '[' takes two septets.
    ASSERT_TRUE(comm::SmsBuildSubmit("1", std::string(160, 'a'), &pdu, &length, &error));
    // A one-digit address takes 3 octets, so the count of septets stands after 9 octets, at hex
    // digit 18. 96 hex is 150.
    EXPECT_EQ(pdu.substr(18, 2), "96");
    ASSERT_TRUE(comm::SmsBuildSubmit("1", "[", &pdu, &length, &error));
    // Two septets, 1B and 3C. The low bit of 3C is 0, so the first octet stays 1B, and the rest of
    // 3C moves down to 1E.
    EXPECT_EQ(pdu.substr(18), "021B1E");
    EXPECT_FALSE(comm::SmsBuildSubmit("abc", "x", &pdu, &length, &error));
}

// A DELIVER from its parts: service centre +31624000000, the sender, the coding, the stamp
// 2002-08-26 19:37:41 +2h, and the user data as given.
std::string Deliver(const std::string& first, const std::string& sender, const std::string& dcs, const std::string& ud) {
    // The leading 07 counts the octets of the service centre after itself, so the message proper
    // starts at the ninth octet. ListedLengthMustMatch relies on this.
    return "07911326040000F0" + first + sender + "00" + dcs + "20806291731408" + ud;
}
// 0B is the count of 11 digits, not of octets; swapped back and without the filler F they read
// 31641600986.
const std::string kSender = "0B911346610089F6";
// 0C is the count of 12 septets, 84 bits in 11 octets.
const std::string kHowAreYou = "0CC8F71D14969741F977FD07";

TEST(DeliverPdu, Decodes) {
    const struct {
        std::string pdu;
        std::string number, text;
        // Set by bit 40 hex of the first octet, hence 44 in place of 04. The count then includes
        // the header: of 12 septets the 6 octets and the fill bit take 7, which leaves the 5 of
        // Hello.
        bool header;
    } cases[] = {
        {Deliver("04", kSender, "00", kHowAreYou), "+31641600986", "How are you?", false},
        // A national sender, a reserved coding group read as the default alphabet, class 1.
        {Deliver("04", "04812143", "90", "0AE8329BFD4697D9EC37"), "1234", "hellohello", false},
        {Deliver("04", kSender, "F1", kHowAreYou), "+31641600986", "How are you?", false},
        {Deliver("04", kSender, "80", kHowAreYou), "+31641600986", "How are you?", false},
        {Deliver("04", kSender, "40", kHowAreYou), "+31641600986", "How are you?", false},
        // Part 1 of 2 of a concatenated message: header 05 00 03 2A 02 01, then one fill bit.
        {Deliver("44", kSender, "00", "0C0500032A0201906536FB0D"), "+31641600986", "Hello", true},
        // An alphanumeric sender: "Info".
        {Deliver("04", "07D049B7F90D", "00", kHowAreYou), "Info", "How are you?", false},
        // Trailing blanks and line breaks go.
        {Deliver("04", kSender, "00", "0461F11804"), "+31641600986", "abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdu);
        comm::SmsDeliver msg;
        std::string error;
        // The line end is added to show that it is ignored. With -1 no length is compared.
        ASSERT_TRUE(comm::SmsDecodeDeliver(c.pdu + "\r\n", -1, &msg, &error)) << error;
        EXPECT_EQ(msg.number, c.number);
        EXPECT_EQ(msg.text, c.text);
        // The digits of each octet are swapped back: 20 80 62 reads 02 08 26.
        EXPECT_EQ(msg.stamp, "02082619374180");
        EXPECT_EQ(msg.has_header, c.header);
    }
}

TEST(DeliverPdu, RefusesWhatItCannotShowOrRead) {
    const struct {
        std::string pdu;
        int tpdu_octets;
        // A part of the expected message, so a case fails when the PDU is refused for another
        // reason than the one it was made for.
        const char* why;
    } cases[] = {
        {Deliver("04", kSender, "08", "0400480069"), -1, "UCS2"},
        {Deliver("04", kSender, "48", "0400480069"), -1, "UCS2"},
        {Deliver("04", kSender, "04", "0248FF"), -1, "8-bit"},
        {Deliver("04", kSender, "F4", "0248FF"), -1, "8-bit"},
        {Deliver("04", kSender, "20", kHowAreYou), -1, "compressed"},
        {Deliver("04", kSender, "E0", kHowAreYou), -1, "message-waiting"},
        {Deliver("04", kSender, "C0", kHowAreYou), -1, "message-waiting"},
        // A SUBMIT or STATUS-REPORT is not a received message.
        {Deliver("01", kSender, "00", kHowAreYou), -1, "not an SMS-DELIVER"},
        {Deliver("06", kSender, "00", kHowAreYou), -1, "not an SMS-DELIVER"},
        // Lengths that do not hold.
        {Deliver("04", kSender, "00", kHowAreYou), 10, "length does not match"},
        {Deliver("04", "FF91", "00", kHowAreYou), -1, "longer than 20"},
        {Deliver("04", kSender, "00", "0DC8F71D14969741F977FD07"), -1, "shorter than its length"},
        {Deliver("04", kSender, "00", "A1C8F71D14969741F977FD07"), -1, "more than 160"},
        {Deliver("04", kSender, "00", kHowAreYou + "00"), -1, "bytes follow"},
        {Deliver("44", kSender, "00", "02FF00"), -1, "header"},
        {Deliver("44", kSender, "00", "00"), -1, "header"},
        {"07911326040000", -1, "service-centre"},
        {"00", -1, "empty"},
        {"0004", -1, "sender"},
        {"0004B", -1, "odd"},
        {"00GG", -1, "hexadecimal"},
        {"0004048121", -1, "sender"},
        {"00040481214300", -1, "cut short"},
        {"0004048121430000201008", -1, "time stamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdu);
        comm::SmsDeliver msg;
        // A refused PDU must leave the caller's message as it was, with no half-decoded fields.
        msg.text = "untouched";
        std::string error;
        EXPECT_FALSE(comm::SmsDecodeDeliver(c.pdu, c.tpdu_octets, &msg, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(msg.text, "untouched");
    }
}

TEST(DeliverPdu, ListedLengthMustMatch) {
    const std::string pdu = Deliver("04", kSender, "00", kHowAreYou);
    comm::SmsDeliver msg;
    std::string error;
    // The listed length leaves out the 8 octets of the service centre: of 38 octets 30 are
    // counted. The next call passes 31, and one too many is enough for a refusal.
    EXPECT_TRUE(comm::SmsDecodeDeliver(pdu, static_cast<int>(pdu.size() / 2 - 8), &msg, &error)) << error;
    EXPECT_FALSE(comm::SmsDecodeDeliver(pdu, static_cast<int>(pdu.size() / 2 - 7), &msg, &error));
}

TEST(DeliverPdu, LongTextIsCutForTheStore) {
    std::vector<uint8_t> codes(160, 'z');
    // A0 hex is 160 septets, the most that one message holds, packed into 140 octets.
    std::string ud = "A0";
    static const char kHex[] = "0123456789ABCDEF";
    for (uint8_t b : comm::SmsPackSeptets(codes.data(), 160)) {
        ud.push_back(kHex[b >> 4]);
        ud.push_back(kHex[b & 15]);
    }
    comm::SmsDeliver msg;
    std::string error;
    ASSERT_TRUE(comm::SmsDecodeDeliver(Deliver("04", kSender, "00", ud), -1, &msg, &error)) << error;
    // The text is shortened without an error, so a message of full length is still accepted.
    EXPECT_EQ(msg.text, std::string(comm::kSmsMaxReceivedChars, 'z'));
}

}  // namespace
