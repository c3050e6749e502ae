// The modem card's AT lines, its firmware check and its driver installation.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/aircard.h"
#include "comm/modem_at.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/device_root.h"

namespace {

// Feeds literal modem answers to the comm::Modem* parsers and scalers and compares the results
// with tables of expected values, so a failing row prints the answer it came from. The parsers
// share no state here: a test passes in a line and output variables, and several tests preset
// those outputs to show what a refused line does to them. The last test is different: it builds a
// small device folder tree, runs ModemInstallDrivers on it and reads back files and registry
// values. It then runs the installer a second time, so its steps depend on their order.
TEST(ModemAt, LinesAreClassified) {
    // The rows fix how exact a match must be. A trailing carriage return still gives Ok, but
    // "OKAY" is plain Info, so a result word has to be the whole line. Unsolicited lines such as
    // +CLIP and +CMTI have their own kinds, while an answer like +CSQ falls through to Info.
    struct Case {
        const char* line;
        comm::ModemLine kind;
    } cases[] = {
        {"OK", comm::ModemLine::Ok},
        {"OK\r", comm::ModemLine::Ok},
        {"ERROR", comm::ModemLine::Error},
        {"+CME ERROR: 10", comm::ModemLine::Error},
        {"+CMS ERROR: 500", comm::ModemLine::Error},
        {"NO CARRIER", comm::ModemLine::NoCarrier},
        {"BUSY", comm::ModemLine::Busy},
        {"NO ANSWER", comm::ModemLine::NoAnswer},
        {"RING", comm::ModemLine::Ring},
        {"+CRING: VOICE", comm::ModemLine::Ring},
        {"+CLIP: \"+4930123\",145", comm::ModemLine::Clip},
        {"+CMTI: \"SM\",3", comm::ModemLine::Cmti},
        {"> ", comm::ModemLine::Prompt},
        {"+CSQ: 14,0", comm::ModemLine::Info},
        {"OKAY", comm::ModemLine::Info},
        {"", comm::ModemLine::Empty},
    };
    for (const Case& c : cases) EXPECT_EQ(comm::ModemClassify(c.line), c.kind) << c.line;
}

// An rssi of 99 is accepted although it lies above 31, and it shows no bars; 32 is refused. The
// second field is checked too: 0 and 99 pass, 8 does not, and leaving it out fails the line. The
// table fixes two steps of the scale exactly: 17 gives four bars and 18 five, 1 gives none and 2
// one.
TEST(ModemAt, SignalBars) {
    struct Case {
        const char* line;
        bool ok;
        int bars;
    } cases[] = {
        {"+CSQ: 14,0", true, 4},   {"+CSQ: 31,99", true, 5}, {"+CSQ: 18,0", true, 5}, {"+CSQ: 17,0", true, 4},
        {"+CSQ: 10,0", true, 3},   {"+CSQ: 6,0", true, 2},   {"+CSQ: 2,0", true, 1},  {"+CSQ: 1,0", true, 0},
        {"+CSQ: 99,99", true, 0},  {"+CSQ: 32,0", false, 0}, {"+CSQ: 14", false, 0},  {"+CSQ: -1,0", false, 0},
        {"+CSQ: 14,8", false, 0},  {"+CSQ: 1x,0", false, 0}, {"+CREG: 14,0", false, 0},
        {"+CSQ: 99999999999999999999,0", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted line yields -5, so finding it unchanged after a refusal proves that the
        // parser writes its output only on success.
        int rssi = -5;
        ASSERT_EQ(comm::ModemParseCsq(c.line, &rssi), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(comm::ModemRssiBars(rssi), c.bars) << c.line;
        } else {
            EXPECT_EQ(rssi, -5) << c.line;
        }
    }
}

// The +CLCC fields used are id, direction, state and an optional quoted number; for the first line
// they come out as 1, 1, 4 and "+4930123".
TEST(ModemAt, CallList) {
    comm::ModemCall call;
    ASSERT_TRUE(comm::ModemParseClcc("+CLCC: 1,1,4,0,0,\"+4930123\",145", &call));
    EXPECT_EQ(call.id, 1);
    EXPECT_EQ(call.dir, 1);
    EXPECT_EQ(call.stat, 4);
    EXPECT_EQ(call.number, "+4930123");
    // The same call object is used again on purpose: it still holds "+4930123" from the line
    // before, so the empty number below shows that a line without one clears the old caller.
    ASSERT_TRUE(comm::ModemParseClcc("+CLCC: 2,0,0,0,0", &call));
    EXPECT_EQ(call.stat, 0);
    EXPECT_EQ(call.number, "");
    // Each line breaks one rule: state 6 is out of range, id 0 is not a call, three fields are too
    // few, the quote never closes, and the id is not a number.
    for (const char* bad : {"+CLCC: 1,1,6,0,0", "+CLCC: 0,1,0,0,0", "+CLCC: 1,1,4", "+CLCC: 1,1,4,0,0,\"unterminated",
                            "+CLCC: a,1,4,0,0"})
        EXPECT_FALSE(comm::ModemParseClcc(bad, &call)) << bad;
    std::string number;
    ASSERT_TRUE(comm::ModemParseClip("+CLIP: \"0301234\",129,,,,0", &number));
    EXPECT_EQ(number, "0301234");
    // A caller number of 41 digits is refused as a whole, not cut to fit.
    EXPECT_FALSE(comm::ModemParseClip("+CLIP: \"" + std::string(41, '1') + "\",129", &number));
}

TEST(ModemAt, MessageStorageAnswers) {
    int used = 0, total = 0, index = 0;
    ASSERT_TRUE(comm::ModemParseCpms("+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30", &used, &total));
    EXPECT_EQ(used, 3);
    EXPECT_EQ(total, 30);
    // The storage names may be missing. The parser then has to take the first two numbers, 2 and
    // 20, as used and total instead of counting on a quoted name in front.
    ASSERT_TRUE(comm::ModemParseCpms("+CPMS: 2,20,2,20,2,20", &used, &total));
    EXPECT_EQ(used, 2);
    EXPECT_FALSE(comm::ModemParseCpms("+CPMS: \"SM\",31,30", &used, &total));   // more used than room
    EXPECT_FALSE(comm::ModemParseCpms("+CPMS: \"SM\"", &used, &total));
    ASSERT_TRUE(comm::ModemParseCmti("+CMTI: \"SM\",7", &index));
    EXPECT_EQ(index, 7);
    EXPECT_FALSE(comm::ModemParseCmti("+CMTI: \"SM\"", &index));

    comm::ModemListEntry e;
    ASSERT_TRUE(comm::ModemParseCmgl("+CMGL: 4,1,,24", &e));
    EXPECT_EQ(e.index, 4);
    EXPECT_EQ(e.stat, 1);
    EXPECT_EQ(e.length, 24);
    ASSERT_TRUE(comm::ModemParseCmgl("+CMGL: 5,0,\"Anna, home\",30", &e));   // a comma inside the name
    EXPECT_EQ(e.length, 30);
    // In order: a length of 0, a length of 177, state 9, no index, too few fields, and one field
    // too many. An empty name between the commas is fine, as the accepted line "4,1,,24" shows.
    for (const char* bad : {"+CMGL: 4,1,,0", "+CMGL: 4,1,,177", "+CMGL: 4,9,,20", "+CMGL: ,1,,20", "+CMGL: 4",
                            "+CMGL: 4,1,,20,7"})
        EXPECT_FALSE(comm::ModemParseCmgl(bad, &e)) << bad;
    // A +CMGR answer carries no index, so its fields start with the state and the length is the
    // third one, not the fourth as in +CMGL.
    ASSERT_TRUE(comm::ModemParseCmgr("+CMGR: 0,,23", &e));
    EXPECT_EQ(e.length, 23);
    int ref = 0;
    ASSERT_TRUE(comm::ModemParseCmgs("+CMGS: 17", &ref));
    EXPECT_EQ(ref, 17);
    std::string centre;
    ASSERT_TRUE(comm::ModemParseCsca("+CSCA: \"+491710760000\",145", &centre));
    EXPECT_EQ(centre, "+491710760000");
    EXPECT_FALSE(comm::ModemParseCsca("+CSCA: \"\",129", &centre));
    // A plus sign is allowed at the front of the centre's number, as in the accepted line above,
    // but not between digits.
    EXPECT_FALSE(comm::ModemParseCsca("+CSCA: \"12+3\",129", &centre));
}

TEST(ModemAt, SettingsAndBands) {
    long v = 0;
    EXPECT_TRUE(comm::ModemParseValue("+CLVL: 4", "+CLVL", 0, 9, &v));
    EXPECT_EQ(v, 4);
    EXPECT_FALSE(comm::ModemParseValue("+CLVL: 10", "+CLVL", 0, 9, &v));
    // The name must end where the colon starts. Matching the prefix alone would take "+CLVLX" for
    // "+CLVL".
    EXPECT_FALSE(comm::ModemParseValue("+CLVLX: 1", "+CLVL", 0, 9, &v));
    int current = 0;
    std::vector<int> bands;
    // The first number after "BAND" is the current selection and the rest are the choices. Here
    // 65535 stands in both places, so it appears once as current and again at the head of the
    // list.
    ASSERT_TRUE(comm::ModemParseBands("^TVCARD: \"BAND\",65535,65535,4,6,9", &current, &bands));
    EXPECT_EQ(current, 65535);
    EXPECT_EQ(bands, (std::vector<int>{65535, 4, 6, 9}));
    // A current band with no choices after it is refused, and so is an answer with a keyword other
    // than "BAND".
    EXPECT_FALSE(comm::ModemParseBands("^TVCARD: \"BAND\",11", &current, &bands));
    EXPECT_FALSE(comm::ModemParseBands("^TVCARD: \"FW\",1", &current, &bands));
}

// A modem without our band command: its GSM band selection (+WMBS) in the card's band codes,
// which the Band field shows and Set Band sends back.
TEST(ModemAt, GsmBandSelection) {
    struct ListCase {
        const char* line;
        bool ok;
        std::vector<int> bands;
    };
    // Positions 0 to 7 of the first group map to the card codes 9, 2, 3, 6, 10, 5, 8 and 65535. So
    // "(0-2,4)" becomes 9, 2, 3 and then 10. Ranges and single values may be mixed, and the second
    // group may be absent.
    const ListCase lists[] = {
        {"+WMBS: (0-6),(0-1)", true, {9, 2, 3, 6, 10, 5, 8}},
        {"+WMBS: (0-7),(0-1)", true, {9, 2, 3, 6, 10, 5, 8, 65535}},
        {"+WMBS: (1,2,5),(0-1)", true, {2, 3, 5}},
        {"+WMBS: (0-2,4)", true, {9, 2, 3, 10}},
        {"+WMBS: (0-8),(0-1)", false, {}},   // no band 8
        {"+WMBS: (3-1)", false, {}},
        {"+WMBS: ()", false, {}},
        {"+WMBS: (0-6", false, {}},
        {"+CLVL: (0-6)", false, {}},
    };
    for (const ListCase& c : lists) {
        // The -7 serves both outcomes: a refused line must leave it in place, and an accepted one
        // must replace it instead of appending to it.
        std::vector<int> bands{-7};
        EXPECT_EQ(comm::ModemParseWmbsList(c.line, &bands), c.ok) << c.line;
        if (c.ok) EXPECT_EQ(bands, c.bands) << c.line;
        else EXPECT_EQ(bands, std::vector<int>{-7}) << c.line;
    }
    int band = -7;
    ASSERT_TRUE(comm::ModemParseWmbs("+WMBS: 5,0", &band));
    EXPECT_EQ(band, 5);   // Ext 900/1800
    ASSERT_TRUE(comm::ModemParseWmbs("+WMBS: 0,1", &band));
    EXPECT_EQ(band, 9);   // 850
    EXPECT_FALSE(comm::ModemParseWmbs("+WMBS: 8,0", &band));
    EXPECT_FALSE(comm::ModemParseWmbs("+WMBS: ,0", &band));
    // Every +WMBS band has one card code and goes back to itself; the card's codes that no
    // GSM module selects (none, 900 alone, 900/1800 ...) have no +WMBS value.
    for (long w = 0; w <= 7; ++w) EXPECT_EQ(comm::ModemBandToWmbs(comm::ModemWmbsToBand(w)), w);
    // These codes are gaps in the mapping, and -1 is the answer for "no value" in both directions.
    // A caller has to test for it before sending a band.
    for (int b : {0, 1, 4, 7}) EXPECT_EQ(comm::ModemBandToWmbs(b), -1) << b;
    EXPECT_EQ(comm::ModemWmbsToBand(8), -1);
}

// The speaker's test answer: a range, a list, or something not understood.
TEST(ModemAt, SpeakerLevelRanges) {
    struct Case {
        const char* line;
        bool ok;
        long lo, hi;
    };
    // The result is the smallest and the largest value found, not the first and the last: "(3,
    // 0-7)" gives 0 to 7. The brackets are required, and an upper end of 99999 is refused.
    const Case cases[] = {
        {"+CLVL: (0-9)", true, 0, 9},
        {"+CLVL: (0-100)", true, 0, 100},
        {"+CLVL:(1-5)", true, 1, 5},
        {"+CLVL: (0,1,2,3,4,5)", true, 0, 5},
        {"+CLVL: (3, 0-7)", true, 0, 7},
        {"+CLVL: (0-9", false, 0, 0},
        {"+CLVL: ()", false, 0, 0},
        {"+CLVL: 0-9", false, 0, 0},
        {"+CLVL: (0-x)", false, 0, 0},
        {"+CLVL: (0-99999)", false, 0, 0},
        {"+CMUT: (0-1)", false, 0, 0},
        {"+CLVLX: (0-9)", false, 0, 0},
    };
    for (const Case& c : cases) {
        long lo = -1, hi = -1;
        EXPECT_EQ(comm::ModemParseRange(c.line, "+CLVL", &lo, &hi), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(c.lo, c.hi)) << c.line;
        }
    }
}

// The modem's speaker level as the card's volume (10 to 100) and back, on the ranges modems
// give: the old 0 to 9 stays one to one, a wide range lands on the nearest step, its ends on
// the quietest and the loudest.
TEST(ModemAt, SpeakerLevelScaling) {
    struct Case {
        long lo, hi, level;
        int volume;
    };
    // The rows fit ten volume steps spread evenly over the range, with a half rounded down. Level
    // 50 of 0-100 is 50 * 9 / 100 = 4.5, taken as step 4, which is volume 50. Level 128 of 0-255
    // is about 4.52, taken as step 5, which is volume 60. A level above the range, 150 of 100,
    // counts as the loudest.
    const Case cases[] = {
        {0, 9, 0, 10},    {0, 9, 4, 50},     {0, 9, 9, 100},   {0, 100, 0, 10},  {0, 100, 50, 50},
        {0, 100, 56, 60}, {0, 100, 100, 100}, {1, 5, 1, 10},   {1, 5, 3, 50},    {1, 5, 5, 100},
        {0, 255, 128, 60}, {0, 100, 150, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comm::ModemLevelToVolume(c.level, c.lo, c.hi), c.volume) << c.level << " of " << c.lo << "-" << c.hi;
    // Every volume step sent on a range of ten or more levels reads back as itself, and the
    // loudest step is the modem's loudest level.
    for (auto [lo, hi] : {std::pair<long, long>{0, 9}, {0, 100}, {1, 10}, {0, 255}, {0, 14}}) {
        EXPECT_EQ(comm::ModemVolumeToLevel(10, lo, hi), lo);
        EXPECT_EQ(comm::ModemVolumeToLevel(100, lo, hi), hi);
        for (int volume = 10; volume <= 100; volume += 10) {
            const long level = comm::ModemVolumeToLevel(volume, lo, hi);
            // The bounds need their own check, because a level above hi would also read back as
            // 100 and the round trip alone would not show it.
            EXPECT_TRUE(level >= lo && level <= hi);
            EXPECT_EQ(comm::ModemLevelToVolume(level, lo, hi), volume) << volume << " on " << lo << "-" << hi;
        }
    }
}

// Dots and underscores both separate the numbers, and text around them is skipped. A leading zero
// is dropped when a version follows, so "0_1_2_40" reads as 1, 2, 40. A missing build becomes 0,
// while a version of zeros alone or a seven-digit part is refused.
TEST(ModemAt, FirmwareVersions) {
    struct Case {
        const char* text;
        bool ok;
        int major, minor, build;
    } cases[] = {
        {"3.2.16", true, 3, 2, 16}, {"R3_2_16", true, 3, 2, 16}, {"SWI 0_1_2_40 ap", true, 1, 2, 40},
        {"2.1", true, 2, 1, 0},     {"no digits", false, 0, 0, 0}, {"0.0", false, 0, 0, 0},
        {"1234567.1.1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int a = -1, b = -1, d = -1;
        ASSERT_EQ(comm::ModemParseVersion(c.text, &a, &b, &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::vector<int>({a, b, d}), std::vector<int>({c.major, c.minor, c.build})) << c.text;
        }
    }
}

// Versions compare part by part from the left: for type 10, 1.3.0 needs no update although its
// build 0 is below the 40 of 1.2.40, and for type 1, 2.9.99 still needs one. An unlisted type is
// reported as not known and asks for no update.
TEST(ModemAt, FirmwareNeededBelowTheLeastVersion) {
    struct Case {
        int type, major, minor, build;
        bool known, update;
        const char* file_end;
        int divisor;
    } cases[] = {
        {7, 2, 1, 0, true, true, "ac77x.bin", 8},    {7, 2, 1, 1, true, false, "ac77x.bin", 8},
        {3, 3, 2, 16, true, true, "ac710d.bin", 6},  {3, 3, 3, 0, true, false, "ac710d.bin", 6},
        {1, 2, 9, 99, true, true, "ac710d.bin", 6},  {9, 1, 2, 39, true, true, "AC8XX.CWE", 31},
        {10, 1, 2, 40, true, false, "AC8XX.CWE", 31}, {10, 1, 3, 0, true, false, "AC8XX.CWE", 31},
        {5, 0, 0, 0, false, false, "", 1},
    };
    for (const Case& c : cases) {
        const comm::ModemFirmwareNeed need = comm::ModemFirmwareCheck(c.type, c.major, c.minor, c.build);
        EXPECT_EQ(need.known, c.known) << c.type;
        EXPECT_EQ(need.update, c.update) << c.type << " " << c.major << "." << c.minor << "." << c.build;
        const std::string file = need.file;
        // Only the end of the path is compared, so the folder may change freely. A path shorter
        // than the expected ending makes the size subtraction wrap, and substr then throws, which
        // fails the test.
        EXPECT_EQ(file.substr(file.size() - std::string(c.file_end).size()), c.file_end);
        EXPECT_EQ(need.divisor, c.divisor);
    }
}

TEST(ModemAt, FieldsStayBounded) {
    std::vector<std::string> fields;
    std::string many = "+X: ";
    // A hundred "1," pairs make a hundred commas, far more fields than the splitter accepts; it
    // returns false rather than a shortened list.
    for (int i = 0; i < 100; ++i) many += "1,";
    EXPECT_FALSE(comm::ModemSplitFields(many, &fields));
    EXPECT_FALSE(comm::ModemSplitFields("+X: \"open", &fields));
    // One line covers three rules: a colon inside quotes does not end the name, blanks around a
    // field are dropped, and a trailing comma adds an empty last field.
    ASSERT_TRUE(comm::ModemSplitFields("+X: \"a:b\", 2 ,", &fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"a:b", "2", ""}));
    // The quote and the backslash each get a backslash in front, and the control byte 0x1A is
    // written out as the four characters \x1A, so the trace stays printable.
    EXPECT_EQ(comm::ModemLineForTrace("a\"b\\\x1A"), "a\\\"b\\\\\\x1A");
}

class ModemDrivers : public ::testing::Test {
protected:
    // As a fixture member the root is built before the test body and removed after it, so it
    // outlives the registry keys opened in the test.
    test_support::DeviceRoot root_{"modemdrivers"};
};

TEST_F(ModemDrivers, AllRowsAreWrittenInOrderOnce) {
    int count = 0;
    const comm::ModemRegistryRow* rows = comm::ModemRegistryRows(&count);
    // This must be an ASSERT, since rows[count - 1] below is read on the strength of it. Adding or
    // removing a row means changing this count, and the DWORD count of 58 if the row has type 4;
    // the other 72 rows are read as strings.
    ASSERT_EQ(count, 130);
    int dwords = 0;
    for (int i = 0; i < count; ++i) dwords += rows[i].type == 4;
    EXPECT_EQ(dwords, 58);
    EXPECT_STREQ(rows[count - 1].key, "\\Drivers\\PCMCIA\\Sierra_Wireless-AC860-2433");

    root_.add_folder("Storage Card/PHONE");
    root_.add_folder("Windows");
    root_.write("Storage Card/PHONE/ACGPRS.dll", "driver");
    // The text file lies beside the driver to show that the installer picks libraries and does not
    // copy the whole folder.
    root_.write("Storage Card/PHONE/readme.txt", "not a driver");
    comm::ModemInstallDrivers();
    EXPECT_TRUE(plat::file_exists("\\Windows\\ACGPRS.dll"));
    EXPECT_FALSE(plat::file_exists("\\Windows\\readme.txt"));
    plat::RegKey key;
    ASSERT_TRUE(key.open(plat::RegRoot::LocalMachine, "\\Drivers\\BuiltIn\\SwiSerial710"));
    uint32_t index = 0;
    ASSERT_TRUE(key.get_dword("DeviceArrayIndex", &index));
    EXPECT_EQ(index, 2u);
    std::string prefix;
    ASSERT_TRUE(key.get_string("Prefix", &prefix));
    EXPECT_EQ(prefix, "COM");
    // A row counts when its key opens and its value, read in the row's own type, equals the table.
    // Reaching the full count also means that no two rows set the same value to different data,
    // because the later one would overwrite the earlier and the earlier would fail here.
    int present = 0;
    for (int i = 0; i < count; ++i) {
        plat::RegKey k;
        uint32_t d = 0;
        std::string s;
        if (k.open(plat::RegRoot::LocalMachine, rows[i].key) &&
            (rows[i].type == 4 ? k.get_dword(rows[i].name, &d) && d == rows[i].dword
                               : k.get_string(rows[i].name, &s) && s == rows[i].text))
            ++present;
    }
    EXPECT_EQ(present, count);

    // With the library in place nothing is written again.
    ASSERT_TRUE(key.set_dword("DeviceArrayIndex", 7));
    comm::ModemInstallDrivers();
    ASSERT_TRUE(key.get_dword("DeviceArrayIndex", &index));
    EXPECT_EQ(index, 7u);
}

}  // namespace
