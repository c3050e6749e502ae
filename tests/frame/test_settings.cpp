// The settings record (frame/Settings.cpp, frame/SettingsFile.cpp): defaults, the setters'
// clamping and refusal, record copies, and the settings files with their sections, tolerant
// reading and safe saving.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/trace.h"

#include "support/device_root.h"

using namespace frame;

namespace {

// The last character of kPath is a placeholder: a save replaces the X by the digit of
// Globals.Area. kFile1 is the name this gives for area 1, which reset_all selects.
const char* kPath = "\\Storage Card\\VOC\\SETTINGS.X";
const char* kFile1 = "\\Storage Card\\VOC\\SETTINGS.1";

// The settings are globals shared by all tests here, so each test has to start and end with
// defaults. bVgxBoard is cleared because it changes the bounds of OutMethod, and the area returns
// to 1 so that kPath and kFile1 name the same file.
void reset_all() {
    bVgxBoard = 0;
    GlobalSettingSet(Globals.Area, 1, 0);
    GlobalSettingSet(Globals.NoSequicon, 0, 0);
    SettingsReset(status);
    for (StatusRecord& r : SavedSettings) SettingsReset(r);
    SettingsReset(SettingsWorkCopy);
}

// A device root in a fresh temporary folder holding "\Storage Card\VOC".
struct SettingsFiles : ::testing::Test {
    // The folder has to exist before a save, which fails without it. The records are reset as
    // well, since an earlier test may have changed them.
    void SetUp() override {
        root_.add_folder("Storage Card/VOC");
        reset_all();
    }
    void TearDown() override { reset_all(); }
    // Fails the test when the file cannot be read, but still returns an empty string, so the
    // caller's own comparisons run on.
    static std::string read(const char* path) {
        std::string b;
        EXPECT_TRUE(plat::read_file(path, &b)) << path;
        return b;
    }
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    static void write(const char* path, const std::string& bytes) { ASSERT_TRUE(plat::write_file_atomic(path, bytes)); }
    // The names in the folder (to see that no temporary file is left behind).
    static std::vector<std::string> folder() {
        std::vector<std::string> names;
        // Lists everything in the folder, so a temporary file left behind shows up as an extra
        // name beside the settings file.
        for (const auto& e : plat::find_files("\\Storage Card\\VOC\\*.*")) names.push_back(e.name);
        return names;
    }
    test_support::DeviceRoot root_{"settings"};
};

// A host file's bytes (the trace file).
std::string read_host(const std::string& path) {
    // The trace is opened under a host path, so it is read back with the standard library and not
    // through the device functions. Binary mode keeps the line ends as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Splits at CR LF pairs only; a lone LF stays inside its line. The line end after the last line
// does not add an empty element, so "a\r\nb\r\n" gives a and b, while a last line without its CR
// LF is still included.
std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t at; (at = text.find("\r\n", pos)) != std::string::npos; pos = at + 2) lines.push_back(text.substr(pos, at - pos));
    if (pos < text.size()) lines.push_back(text.substr(pos));
    return lines;
}

// ---------------------------------------------------------------- the record

TEST(SettingsRecord, DefaultsFollowTheMemberTable) {
    reset_all();
    // The rows refer to the members themselves, so the label of a failing row comes from the
    // member's own Name().
    struct Case {
        const IntSetting& member;
        int32_t want;
    } cases[] = {
        {status.CrntActivity, 0},  {status.ActBgColor, 0x00FFFF}, {status.CrntPage, 1},
        {status.Volume, 10},       {status.BeepVolume, 3},        {status.SpCom, 2},
        {status.IconPred, 2},      {status.TextSize, 2},          {status.BaudRate, 2},
        {status.OutMethod, 1},     {status.MtiBaudRate, 8},       {status.Synth, 0},
        {status.NoteBgColor, 0x99FFFF}, {status.MarkBgColor, 0xFF3300}, {status.AutoPowerDown, 2},
        {status.Rescans, 3},       {status.AccTimeHp, 10},        {status.HpSize, 32},
        {status.ScanResetTime, 5}, {status.FirstWords, 5},        {status.WpBkColor, 0xFFFFCC},
        {status.BuiltinMainRange, 4}, {status.SapiMainVolume, 6}, {status.AcaPromptPitch, 2},
        {status.RavuOnFlyDelay, 3}, {status.VocMaskDispOptions, 1}, {status.StaticActivity, -1},
        {status.DV_ZYNstyle, 1},   {status.bUpdateMasks, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<int32_t>(c.member), c.want) << c.member.Name();

    EXPECT_STREQ(status.ScanOrder, "KWT");
    // The literal is split after \x1B because the B that follows is a hex digit and would be taken
    // into the escape. The text is that one byte and ten characters, hence the length 11 below.
    EXPECT_EQ(std::string(status.SerialDel), "\x1B" "BACKSPACE.");
    EXPECT_EQ(strlen(status.SerialDel), 11u);
    EXPECT_EQ(std::string(status.Udk1), "\xA4\x2B");
    EXPECT_EQ(std::string(status.Udk2), "\xA4\x65");
    EXPECT_EQ(std::string(status.Udk3), "\xA4\xA2");
    EXPECT_EQ(std::string(status.TextArea), "\xA4\x52");
    EXPECT_STREQ(status.CrntNotebook, "");
    EXPECT_STREQ(status.VocMaskListName, "");

    // The count and the names at the first index, one in the middle and the last pin the member
    // order. The settings file writes its lines in this order, so a member added or moved changes
    // the file as well.
    EXPECT_EQ(StatusRecord::kMembers, 177);
    EXPECT_STREQ(status.Member(0).Name(), "CrntActivity");
    EXPECT_STREQ(status.Member(60).Name(), "Synth");
    EXPECT_STREQ(status.Member(176).Name(), "VocMaskListName");
}

TEST(SettingsRecord, ResetPutsBackEveryDefault) {
    reset_all();
    // One number with a positive default, one with a negative default, a text, and a text set
    // through the copying setter are changed, so the reset is checked for each kind.
    IntSettingSet(status.Volume, 3);
    IntSettingSet(status.StaticActivity, 12);
    StringSettingSet(status.CrntNotebook, "Diary");
    StringSettingCopy(status.SerialDel, "x");
    SettingsReset(status);
    EXPECT_EQ(status.Volume, 10);
    EXPECT_EQ(status.StaticActivity, -1);
    EXPECT_STREQ(status.CrntNotebook, "");
    EXPECT_EQ(std::string(status.SerialDel), "\x1B" "BACKSPACE.");
}

TEST(SettingsRecord, NumbersAreClampedToTheirBounds) {
    // The setter stores the nearest allowed value and returns it; 25 for Volume becomes 20. Bounds
    // can depend on the board: OutMethod accepts 0 to 4 normally, but 1 to 3 with bVgxBoard set,
    // so 0 becomes 1 there and 4 becomes 3.
    struct Case {
        IntSetting& member;
        int vgx;
        int32_t value, want;
    } cases[] = {
        {status.Volume, 0, 25, 20},           {status.Volume, 0, -3, 0},
        {status.Volume, 0, 20, 20},           {status.StaticActivity, 0, -1, -1},
        {status.StaticActivity, 0, -2, -1},   {status.HpSize, 0, 10, 32},
        {status.HpSize, 0, 65, 64},           {status.RavuOnFlyDelay, 0, 0, 1},
        {status.NumRavuOnFlySeqs, 0, 0, 1},   {status.Synth, 0, 3, 2},
        {status.Synth, 0, -1, 0},             {status.ActBgColor, 0, INT32_MIN, 0},
        {status.ActBgColor, 0, INT32_MAX, 0xFFFFFF},
        {status.OutMethod, 1, 0, 1},          {status.OutMethod, 0, 0, 0},
        {status.OutMethod, 1, 4, 3},          {status.OutMethod, 0, 4, 4},
        {status.OutMethod, 1, 2, 2},
    };
    for (const Case& c : cases) {
        // Has to come before the setter, which applies the bounds that hold for the board at that
        // moment.
        bVgxBoard = c.vgx;
        EXPECT_EQ(IntSettingSet(c.member, c.value), c.want) << c.member.Name() << " " << c.value;
        EXPECT_EQ(c.member, c.want) << c.member.Name() << " " << c.value;
    }
    // The last row leaves bVgxBoard set, and this test has no fixture that would clear it.
    reset_all();
}

TEST(SettingsRecord, OverLongTextIsRefusedWithTheReportAndCopyCuts) {
    reset_all();
    testing::internal::CaptureStderr();
    // Ten characters are exactly the limit and are taken without a report. One more is refused as
    // a whole and not cut, and the setter returns the text the member still holds.
    StringSettingSet(status.ScanOrder, "KWTKWTKWTK");   // exactly MaxLen (10)
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(status.ScanOrder, "KWTKWTKWTK");

    testing::internal::CaptureStderr();
    EXPECT_STREQ(StringSettingSet(status.ScanOrder, "ABCDEFGHIJK"), "KWTKWTKWTK");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("len <= MaxLen()"), std::string::npos) << err;
    EXPECT_STREQ(status.ScanOrder, "KWTKWTKWTK") << "the member keeps its text";

    // The copy reads at most MaxLen bytes of a text that may have no terminator, and fills
    // the rest of the buffer with zero bytes.
    std::array<char, 20> raw;
    // The array has no terminating zero, and its 20 bytes equal MaxLen of SerialDel. The copy must
    // stop by count, or it would read past the array.
    raw.fill('x');
    // Fills the member to its limit first, so bytes left over from this text would show in the
    // checks that follow.
    StringSettingCopy(status.SerialDel, "0123456789012345678901234567890");
    StringSettingCopy(status.SerialDel, raw.data());
    EXPECT_EQ(std::string(status.SerialDel), std::string(20, 'x'));
    StringSettingCopy(status.SerialDel, "ab");
    const char* buf = status.SerialDel;
    // Index 20 is the last byte of the buffer, which holds MaxLen characters and a terminator. The
    // whole rest must be zero, not just the byte after "ab".
    for (int i = 2; i <= 20; ++i) EXPECT_EQ(buf[i], '\0') << i;
    reset_all();
}

TEST(SettingsRecord, AssignmentCopiesEveryValueByContent) {
    reset_all();
    IntSettingSet(status.Volume, 4);
    IntSettingSet(status.StaticActivity, 7);
    StringSettingSet(status.CrntNotebook, "Diary");
    StringSettingCopy(status.Udk2, "\xA4\x10");
    // Each text has its own buffer in each record. Assignment must copy the characters and not the
    // address, or the later change to "Other" would show in the copy too.
    SettingsWorkCopy = status;
    EXPECT_EQ(SettingsWorkCopy.Volume, 4);
    EXPECT_EQ(SettingsWorkCopy.StaticActivity, 7);
    EXPECT_STREQ(SettingsWorkCopy.CrntNotebook, "Diary");
    EXPECT_EQ(std::string(SettingsWorkCopy.Udk2), "\xA4\x10");
    EXPECT_NE(static_cast<const char*>(SettingsWorkCopy.CrntNotebook), static_cast<const char*>(status.CrntNotebook));
    StringSettingSet(status.CrntNotebook, "Other");
    IntSettingSet(status.Volume, 9);
    EXPECT_STREQ(SettingsWorkCopy.CrntNotebook, "Diary");
    EXPECT_EQ(SettingsWorkCopy.Volume, 4);
    reset_all();
}

TEST(SettingsRecord, NoSequiconOverridesIconPredictionAndEngine) {
    reset_all();
    IntSettingSet(status.IconPred, 1);
    IntSettingSet(status.WpEngine, 0);
    EXPECT_EQ(IconPredMode(), 1);
    EXPECT_EQ(WpEngineMode(), 0);
    GlobalSettingSet(Globals.NoSequicon, 1, 0);
    // The override does not depend on the stored value: 0, 1 and 3 all give 0xFFFFFF. The engine
    // reads as 2 although the member was set to 0 above.
    for (int pred : {0, 1, 3}) {
        IntSettingSet(status.IconPred, pred);
        EXPECT_EQ(IconPredMode(), 0xFFFFFF);
        EXPECT_EQ(WpEngineMode(), 2);
    }
    reset_all();
}

// ---------------------------------------------------------------- writing

TEST_F(SettingsFiles, TheFileHoldsFourSectionsOfCrLfLinesInMemberOrder) {
    IntSettingSet(status.Volume, 7);
    IntSettingSet(status.StaticActivity, -1);
    StringSettingSet(status.CrntNotebook, "Note 1");
    StringSettingCopy(status.Udk1, "\xA4\x2B");
    // These bytes test the hex form: 0x01 needs a leading zero, and 0xFF must not be widened with
    // its sign. SavedSettings[1] is slot 2, so the text belongs in [Settings2].
    StringSettingCopy(SavedSettings[1].Udk3, "\x01\xFF\x7F");
    IntSettingSet(SavedSettings[2].Volume, 13);
    ASSERT_TRUE(SettingsSaveAll(kPath));

    EXPECT_EQ(folder(), std::vector<std::string>{"SETTINGS.1"}) << "the area digit replaces the X";
    const std::string text = read(kFile1);
    // The two counts agree only if no LF stands without a CR before it.
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ++lf;
        if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') ++crlf;
    }
    EXPECT_EQ(lf, crlf) << "every line ends in CR LF";
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = split_crlf(text);
    // Each section has one header and 177 member lines, which makes 178, so section s starts at
    // line s * 178.
    ASSERT_EQ(lines.size(), 4u * 178u);
    const char* headers[] = {"[Settings]", "[Settings1]", "[Settings2]", "[Settings3]"};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(lines[s * 178], headers[s]);
        for (int m = 0; m < 177; ++m) {
            const std::string& line = lines[s * 178 + 1 + m];
            EXPECT_EQ(line.substr(0, line.find('=')), status.Member(m).Name()) << "section " << s << " line " << m;
        }
    }
    // Finds a member's line inside one section by comparing the whole name before the equals sign.
    // The section number is the slot, with 0 for the settings in force; a missing name gives an
    // empty string.
    auto line_of = [&](int section, const char* name) {
        for (int m = 0; m < 177; ++m) {
            const std::string& line = lines[section * 178 + 1 + m];
            if (line.substr(0, line.find('=')) == name) return line;
        }
        return std::string();
    };
    EXPECT_EQ(lines[1], "CrntActivity=0");
    EXPECT_EQ(line_of(0, "Volume"), "Volume=7");
    // Numbers are written in decimal: the default colour 0x00FFFF becomes 65535.
    EXPECT_EQ(line_of(0, "ActBgColor"), "ActBgColor=65535");
    EXPECT_EQ(line_of(0, "StaticActivity"), "StaticActivity=-1");
    EXPECT_EQ(line_of(0, "ScanOrder"), "ScanOrder=KWT");
    EXPECT_EQ(line_of(0, "CrntNotebook"), "CrntNotebook=Note 1");
    EXPECT_EQ(line_of(0, "VocMaskListName"), "VocMaskListName=");
    // This text is stored as two hex digits per byte, because it starts with a control character:
    // 1B, then 42 for B, 41 for A, and so on. Plain texts such as ScanOrder are written as they
    // are.
    EXPECT_EQ(line_of(0, "SerialDel"), "SerialDel=1B4241434B53504143452E");
    EXPECT_EQ(line_of(0, "Udk1"), "Udk1=A42B");
    EXPECT_EQ(line_of(0, "TextArea"), "TextArea=A452");
    EXPECT_EQ(line_of(2, "Udk3"), "Udk3=01FF7F") << "upper-case digits, high nibble first";
    EXPECT_EQ(line_of(3, "Volume"), "Volume=13");
    EXPECT_FALSE(SettingsDirty());
}

TEST_F(SettingsFiles, TheAreaDigitNamesTheFileAndReadingBackGivesTheValues) {
    GlobalSettingSet(Globals.Area, 3, 0);
    IntSettingSet(status.Volume, 4);
    StringSettingSet(status.CrntNotebook, "Diary");
    StringSettingCopy(status.SerialDel, "\x1B[2K");
    IntSettingSet(SavedSettings[0].SelTech, 2);
    IntSettingSet(SavedSettings[2].HpSize, 48);
    ASSERT_TRUE(SettingsSaveAll(kPath));
    EXPECT_EQ(folder(), std::vector<std::string>{"SETTINGS.3"});

    // Puts all values back to defaults, so what is found afterwards must come from the file. It
    // also returns the area to 1, which is why the load names SETTINGS.3 directly.
    reset_all();
    EXPECT_EQ(SettingsLoadAll("\\Storage Card\\VOC\\SETTINGS.3"), 1);
    EXPECT_EQ(status.Volume, 4);
    EXPECT_STREQ(status.CrntNotebook, "Diary");
    EXPECT_EQ(std::string(status.SerialDel), "\x1B[2K");
    EXPECT_EQ(SavedSettings[0].SelTech, 2);
    EXPECT_EQ(SavedSettings[2].HpSize, 48);
    // The slot that was not changed keeps its default, which shows that the slots are not mixed up
    // on the way.
    EXPECT_EQ(SavedSettings[1].HpSize, 32);
    EXPECT_FALSE(SettingsDirty()) << "what was loaded is what the file holds";
}

// ---------------------------------------------------------------- reading

TEST_F(SettingsFiles, TheReaderIsTolerantAsTheFormatSays) {
    // slot chooses the section: 0 for [Settings], 1 to 3 for the numbered ones. result is what
    // SettingsLoad returns, 1 when the section was found and 0 otherwise. check looks at the
    // record afterwards, as even a result of 0 leaves defined values in it.
    struct Case {
        const char* what;
        std::string file;
        int slot;
        int result;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"LF-only line ends: the header is not found", "[Settings]\nVolume=5\nSpCom=1\n", 0, 0,
         [] { EXPECT_EQ(status.Volume, 10); EXPECT_EQ(status.SpCom, 2); }},
        {"CR alone and blank lines are line ends", "junk\r[Settings]\r\r\n\r\nVolume=5\rSpCom=1", 0, 1,
         [] { EXPECT_EQ(status.Volume, 5); EXPECT_EQ(status.SpCom, 1); }},
        {"out of range clamps", "[Settings]\r\nVolume=25\r\nHpSize=-5\r\nStaticActivity=-9\r\n", 0, 1,
         [] { EXPECT_EQ(status.Volume, 20); EXPECT_EQ(status.HpSize, 32); EXPECT_EQ(status.StaticActivity, -1); }},
        {"numbers", "[Settings]\r\nVolume=-5\r\nBeepVolume=\r\nRescans=abc\r\nAccTime=7x\r\nScanSpeed=  +12\r\n"
                    "IBMwidth=99999999999\r\n", 0, 1,
         [] {
             // A line that is present but holds no number counts as 0 and does not fall back to
             // the default: BeepVolume would otherwise be 3 and Rescans also 3. Reading stops at
             // the first character that is not a digit, so "7x" gives 7, while blanks and a plus
             // sign before the number are accepted. A number too large for 32 bits ends at the
             // member's upper bound.
             EXPECT_EQ(status.Volume, 0);
             EXPECT_EQ(status.BeepVolume, 0);
             EXPECT_EQ(status.Rescans, 0);
             EXPECT_EQ(status.AccTime, 7);
             EXPECT_EQ(status.ScanSpeed, 12);
             EXPECT_EQ(status.IBMwidth, 9999);
         }},
        {"a blank before = is not the line; missing lines give defaults", "[Settings]\r\nVolume = 5\r\n", 0, 1,
         [] { EXPECT_EQ(status.Volume, 10); EXPECT_EQ(status.CrntPage, 1); }},
        {"names are whole and case-sensitive, the first duplicate counts",
         "[Settings]\r\nThemeIcon1=7\r\nvolume=3\r\nBeeps=0\r\nBeeps=1\r\n", 0, 1,
         [] {
             // Theme is the beginning of ThemeIcon1, so a search that compared only the start of
             // the line would give Theme the 7. The lower-case volume line matches no member, and
             // Volume keeps its default.
             EXPECT_EQ(status.Theme, 0);
             EXPECT_EQ(status.ThemeIcon1, 7);
             EXPECT_EQ(status.Volume, 10);
             EXPECT_EQ(status.Beeps, 0);
         }},
        {"garbage lines are ignored; the next section ends this one",
         "[Settings]\r\nhello\r\n=5\r\n\xFF\xFE\r\nSpCom=0\r\n[Other]\r\nVolume=3\r\n", 0, 1,
         [] { EXPECT_EQ(status.SpCom, 0); EXPECT_EQ(status.Volume, 10); }},
        {"a header with a trailing blank is not found", "[Settings] \r\nVolume=3\r\n", 0, 0,
         [] { EXPECT_EQ(status.Volume, 10); }},
        {"the lines of a saved copy stay in its own section",
         "[Settings1]\r\nVolume=1\r\n[Settings2]\r\nVolume=2\r\n[Settings]\r\nVolume=0\r\n", 2, 1,
         [] { EXPECT_EQ(status.Volume, 2); }},
        {"hex texts", "[Settings]\r\nSerialDel=1B4241\r\nUdk1=1b\r\nUdk2=00FF\r\nUdk3=A\r\nTextArea=\r\n", 0, 1,
         [] {
             // Each pair of digits makes one byte: 1B, 42 and 41 become the control byte, B and A.
             EXPECT_EQ(std::string(status.SerialDel), "\x1B" "BA");
             EXPECT_EQ(std::string(status.Udk1), "\x10") << "a lower-case digit counts 0";
             EXPECT_EQ(std::string(status.Udk2), "") << "decoding stops at a 0 byte";
             EXPECT_EQ(std::string(status.Udk3), "\xA0") << "a lone last digit is a high nibble";
             EXPECT_EQ(std::string(status.TextArea), "");
         }},
        {"a long hex text is cut at MaxLen", "[Settings]\r\nSerialDel=" + std::string(60, '4') + "\r\n", 0, 1,
         [] { EXPECT_EQ(std::string(status.SerialDel), std::string(20, 'D')); }},
        {"nothing after a NUL byte is read", std::string("[Settings]\r\nVolume=4\r\n") + '\0' + "Beeps=0\r\n", 0, 1,
         [] { EXPECT_EQ(status.Volume, 4); EXPECT_EQ(status.Beeps, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(kFile1, c.file);
        IntSettingSet(status.Volume, 17);   // whatever it held before, the load starts from defaults
        // Defaults are set even when the section is missing, which the rows expecting Volume 10
        // with result 0 rely on: the 17 set just before must be gone.
        EXPECT_EQ(SettingsLoad(status, kFile1, c.slot), c.result);
        c.check();
    }
}

// A hand-edited file is input, not a programming error: an over-long text is refused with a
// trace line and no assertion report, and the rest of the file is read.
TEST_F(SettingsFiles, AnOverLongTextInTheFileIsRefusedWithATraceLineAndNoReport) {
    // ScanOrder has 11 characters where 10 are allowed, and the notebook name has 450. Volume
    // comes last so that its value shows whether reading went on past both refusals.
    write(kFile1, "[Settings]\r\nScanOrder=ABCDEFGHIJK\r\nCrntNotebook=" + std::string(450, 'n') + "\r\nVolume=6\r\n");
    // The trace file is placed beside the device root and not in it, so it is no part of the
    // device's files. The test removes it itself.
    const std::string trace = root_.path().string() + ".trace";
    ASSERT_TRUE(plat::trace_open(trace));
    testing::internal::CaptureStderr();
    EXPECT_EQ(SettingsLoad(status, kFile1, 0), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // Closed before reading, so that the file holds all lines.
    plat::trace_close();
    const std::string lines = read_host(trace);
    std::filesystem::remove(trace);
    EXPECT_EQ(err.find("assertion failed"), std::string::npos) << err;
    EXPECT_EQ(lines.find("assert "), std::string::npos) << lines;
    EXPECT_NE(lines.find("settings refused ScanOrder: 11 characters, at most 10\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("settings refused CrntNotebook: "), std::string::npos) << lines;
    EXPECT_STREQ(status.ScanOrder, "KWT");
    EXPECT_STREQ(status.CrntNotebook, "");
    EXPECT_EQ(status.Volume, 6) << "reading goes on after the refusal";
    EXPECT_TRUE(status.Dirty()) << "the file differs from the record";
}

TEST_F(SettingsFiles, AMissingFileOrSectionGivesDefaultsAndNoCopies) {
    EXPECT_EQ(SettingsLoad(status, kFile1, 0), 0);
    EXPECT_EQ(SettingsLoadAll(kFile1), 0);
    write(kFile1, "[Settings1]\r\nVolume=1\r\n");
    // 9 is neither the default 10 nor the file's 1, so finding it afterwards proves that the copy
    // was neither reset nor loaded.
    IntSettingSet(SavedSettings[0].Volume, 9);
    EXPECT_EQ(SettingsLoadAll(kFile1), 0);
    EXPECT_EQ(SavedSettings[0].Volume, 9) << "without [Settings] the saved copies are not read";
    EXPECT_TRUE(SettingsDirty());
}

// A settings file that cannot be read (too large to be one, a folder in its place) is input,
// not a programming error: it is refused with a trace line and no assertion report, and the
// area goes on with the defaults. The save that follows keeps the refused file beside its
// place, after a copy kept earlier, and then writes the settings; a file refused at its load
// is kept even when it reads well by the time of the save.
TEST_F(SettingsFiles, AnUnreadableFileGivesDefaultsAndIsKeptAsideBeforeTheSave) {
    // The first name is already taken in each case, so the refused file must go to the next free
    // one, which ends in 2.
    const char* kKept = "\\Storage Card\\VOC\\SETTINGS.1.bad";
    const char* kKept2 = "\\Storage Card\\VOC\\SETTINGS.1.bad2";
    // The two mebibytes of semicolons make the file too large, but it starts with a good section.
    // If the beginning were used after all, Volume would be 3 and not the default 10.
    const std::string big = "[Settings]\r\nVolume=3\r\n" + std::string(2 << 20, ';');
    const std::string small = "[Settings]\r\nVolume=5\r\n";
    struct Case {
        const char* what;
        // make puts the unusable thing in place before the load; before_save runs between the load
        // and the save and can replace it.
        std::function<void()> make, before_save;
        std::string kept;   // the bytes kept as SETTINGS.1.bad2; empty for the folder
    };
    const Case cases[] = {
        {"too large", [&] { write(kFile1, big); }, [] {}, big},
        {"a folder", [] { ASSERT_TRUE(plat::create_directory(kFile1)); }, [] {}, ""},
        {"read well by the save", [&] { write(kFile1, big); }, [&] { write(kFile1, small); }, small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        write(kKept, "kept earlier");
        // Any value other than the default 10 will do, so that the check after the load shows that
        // the defaults were really set.
        IntSettingSet(status.Volume, 4);
        const std::string trace = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace));
        testing::internal::CaptureStderr();
        // The same refused file is loaded twice, for all records and then for one slot. Both loads
        // must give 0 without an assertion report.
        EXPECT_EQ(SettingsLoadAll(kFile1), 0);
        EXPECT_EQ(SettingsLoad(SavedSettings[0], kFile1, 1), 0);
        EXPECT_EQ(status.Volume, 10);
        // In the last case the file is replaced by a readable one here. The save must go by the
        // refusal at the load and not by the file's present state, so the small file is kept too.
        c.before_save();
        IntSettingSet(status.Volume, 7);
        EXPECT_TRUE(SettingsSaveAll(kPath));
        const std::string err = testing::internal::GetCapturedStderr();
        plat::trace_close();
        const std::string lines = read_host(trace);
        std::filesystem::remove(trace);
        EXPECT_EQ(err.find("assertion failed"), std::string::npos) << err;
        EXPECT_EQ(lines.find("assert "), std::string::npos) << lines;
        EXPECT_NE(lines.find("settings read failed \\Storage Card\\VOC\\SETTINGS.1 ("), std::string::npos) << lines;
        // The trace line gives both names, the second being the first free one.
        EXPECT_NE(lines.find("settings kept \\Storage Card\\VOC\\SETTINGS.1 as \\Storage Card\\VOC\\SETTINGS.1.bad2\n"),
                  std::string::npos)
            << lines;
        EXPECT_EQ(read(kKept), "kept earlier") << "a copy kept earlier is not replaced";
        if (c.kept.empty()) {
            const uint32_t attributes = plat::get_attributes(kKept2);
            // The value for a missing path is ruled out first, because testing the directory bit
            // in it would say nothing.
            EXPECT_TRUE(attributes != plat::kInvalidAttributes && (attributes & plat::kAttrDirectory) != 0);
            // The name must be free again, or the next case would find its file kept under another
            // number.
            plat::remove_directory(kKept2);
        } else {
            // Compared inside EXPECT_TRUE, so a mismatch does not print two large texts.
            EXPECT_TRUE(read(kKept2) == c.kept) << "the refused file is kept as it was";
            plat::delete_file(kKept2);
        }
        EXPECT_EQ(SettingsLoadAll(kFile1), 1);
        EXPECT_EQ(status.Volume, 7) << "the settings were written in its place";
        plat::delete_file(kKept);
        plat::delete_file(kFile1);
    }
}

// ---------------------------------------------------------------- one section

TEST_F(SettingsFiles, ASavedCopyWrittenAgainReplacesItsSection) {
    ASSERT_TRUE(SettingsSaveAll(kPath));
    const std::string before = read(kFile1);
    // Both offsets are taken before the saves and used on the new text as well. That works because
    // the new values 13 and 15 have two digits like the default 10, so the section keeps its
    // length.
    const size_t s2 = before.find("[Settings2]"), s3 = before.find("[Settings3]");

    // Saving twice shows that the section is replaced each time. Appending would leave several
    // [Settings2] headers, which the search from both ends would find.
    for (int volume : {13, 15}) {
        IntSettingSet(SavedSettings[1].Volume, volume);
        ASSERT_TRUE(SettingsSave(SavedSettings[1], kPath, 2));
    }
    const std::string after = read(kFile1);
    EXPECT_EQ(after.find("[Settings2]"), after.rfind("[Settings2]")) << "one section per slot";
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, s2), before.substr(0, s2)) << "the sections before it are untouched";
    EXPECT_EQ(after.substr(s3), before.substr(s3)) << "the sections after it are untouched";
    SettingsReset(SavedSettings[1]);
    EXPECT_EQ(SettingsLoad(SavedSettings[1], kFile1, 2), 1);
    EXPECT_EQ(SavedSettings[1].Volume, 15);
}

TEST_F(SettingsFiles, SavingOneSectionKeepsTheOthers) {
    // file is what is on the card before the save, with an empty string for no file at all.
    // headers lists the sections expected afterwards, in file order.
    struct Case {
        const char* what;
        std::string file;
        int slot;
        std::vector<std::string> headers;   // in file order afterwards
    };
    const Case cases[] = {
        {"no file: the section alone", "", 2, {"[Settings2]"}},
        {"the settings in force keep the copies", "[Settings1]\r\nVolume=1\r\n[Settings3]\r\nVolume=3\r\n", 0,
         {"[Settings]", "[Settings1]", "[Settings3]"}},
        {"a missing copy goes in slot order", "[Settings]\r\nVolume=0\r\n[Settings3]\r\nVolume=3\r\n", 2,
         {"[Settings]", "[Settings2]", "[Settings3]"}},
        {"a duplicate section left by appending is dropped",
         "[Settings]\r\n[Settings1]\r\nVolume=1\r\n[Settings1]\r\nVolume=2\r\n", 1, {"[Settings]", "[Settings1]"}},
        {"other text is kept and the header begins its own line", "[Other]\r\nx=1\nVolume=2", 1,
         {"[Other]", "[Settings1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::delete_file(kFile1);
        if (!c.file.empty()) write(kFile1, c.file);
        // Slot 0 is the record in force, and slots 1 to 3 are the saved copies at index slot - 1.
        StatusRecord& record = c.slot == 0 ? status : SavedSettings[c.slot - 1];
        // 11 differs from the default and from the values in the prepared files, so it can have
        // come only from this save.
        IntSettingSet(record.Volume, 11);
        ASSERT_TRUE(SettingsSave(record, kPath, c.slot));
        const std::string text = read(kFile1);
        std::vector<std::string> headers;
        for (const std::string& line : split_crlf(text)) {
            // A line may contain a lone LF, since the text is split at CR LF only; the header is
            // cut there.
            if (!line.empty() && line[0] == '[') headers.push_back(line.substr(0, line.find('\n')));
        }
        EXPECT_EQ(headers, c.headers) << text;
        // A separate record is used for reading back, so the record that was saved is not
        // overwritten by the check.
        StatusRecord check;
        EXPECT_EQ(SettingsLoad(check, kFile1, c.slot), 1);
        EXPECT_EQ(check.Volume, 11);
        for (int other = 1; other <= 3; ++other) {
            // Each numbered section that the case prepared with its own number as Volume is looked
            // up again, except the one just saved. Its value must have survived the rewriting of
            // the file.
            const std::string header = "[Settings" + std::to_string(other) + "]\r\nVolume=" + std::to_string(other);
            if (other != c.slot && c.file.find(header) != std::string::npos) {
                EXPECT_EQ(SettingsLoad(check, kFile1, other), 1);
                EXPECT_EQ(check.Volume, other) << "slot " << other << " kept";
            }
        }
        if (c.file.find("[Other]") != std::string::npos) {
            // The last line had no line end, so CR LF was added before the new header. The lone LF
            // inside the foreign text is kept as it was.
            EXPECT_EQ(text.find("[Other]\r\nx=1\nVolume=2\r\n"), 0u);
        }
        IntSettingSet(record.Volume, 10);
    }
}

// ---------------------------------------------------------------- failed saves

TEST_F(SettingsFiles, AFailedSaveLeavesTheOldFileWholeAndTheSettingsDirty) {
    ASSERT_TRUE(SettingsSaveAll(kPath));
    const std::string old = read(kFile1);
    // The read-only attribute makes the replacement fail, which stands in for any save that is
    // refused by the file system.
    ASSERT_TRUE(plat::set_attributes(kFile1, plat::kAttrReadOnly));

    IntSettingSet(status.Volume, 3);
    IntSettingSet(SavedSettings[0].Volume, 4);
    ASSERT_TRUE(SettingsDirty());
    // All ways of saving are tried against the same refused file. Each must return false, change
    // nothing on the card and leave no temporary file.
    struct Case {
        const char* what;
        std::function<bool()> save;
    } cases[] = {
        {"all four sections", [] { return SettingsSaveAll(kPath); }},
        {"the settings in force", [] { return SettingsSave(status, kPath, 0); }},
        {"a saved copy", [] { return SettingsSave(SavedSettings[0], kPath, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.save());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("assertion failed"), std::string::npos) << "a refused file is no programming error";
        EXPECT_EQ(read(kFile1), old) << "the old file is whole";
        EXPECT_TRUE(SettingsDirty());
        // Both changed records stay dirty even when only one of them was being saved, so a later
        // save still knows that there is work to do.
        EXPECT_TRUE(status.Dirty());
        EXPECT_TRUE(SavedSettings[0].Dirty());
        EXPECT_EQ(folder(), std::vector<std::string>{"SETTINGS.1"}) << "no temporary file is left";
    }

    // With the attribute gone, the same values can be saved without setting them again, and only
    // this success clears the dirty state.
    ASSERT_TRUE(plat::set_attributes(kFile1, 0));
    ASSERT_TRUE(SettingsSaveAll(kPath));
    EXPECT_FALSE(SettingsDirty());
    EXPECT_EQ(SettingsLoad(status, kFile1, 0), 1);
    EXPECT_EQ(status.Volume, 3);
}

TEST_F(SettingsFiles, AMissingFolderFailsTheSaveWithoutAnAssertionReport) {
    IntSettingSet(status.Volume, 3);
    testing::internal::CaptureStderr();
    // Neither the folder nor the file exists. The save returns false and the change stays marked
    // as unsaved, but it is not reported as a programming error.
    EXPECT_FALSE(SettingsSaveAll("\\Storage Card\\NOPE\\SETTINGS.X"));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("assertion failed"), std::string::npos);
    EXPECT_TRUE(SettingsDirty());
}

TEST_F(SettingsFiles, TheWriterTouchesTheFileOnlyWhenItCloses) {
    write(kFile1, "old\r\n");
    {
        SettingsFile f;
        ASSERT_TRUE(f.SettingsFileOpen(kFile1, plat::Disposition::OpenAlways));
        f.SettingsFileWrite("more\r\n");
        // Read while the writer is still open: the written text is held back until
        // SettingsFileClose, so the file still has its old content.
        EXPECT_EQ(read(kFile1), "old\r\n");
        ASSERT_TRUE(f.SettingsFileClose());
    }
    EXPECT_EQ(read(kFile1), "old\r\nmore\r\n") << "open-always appends";
    {
        // This object goes out of scope without being closed, and its text must be dropped. Even
        // create-always must not have emptied the file when it was opened.
        SettingsFile f;
        ASSERT_TRUE(f.SettingsFileOpen(kFile1, plat::Disposition::CreateAlways));
        f.SettingsFileWrite("new\r\n");
        // Given up without closing (as when the process ends mid-save): the old file stays.
    }
    EXPECT_EQ(read(kFile1), "old\r\nmore\r\n");
    // The same steps as in the block above, but with the close, which is what makes the new text
    // take the place of the old.
    SettingsFile f;
    ASSERT_TRUE(f.SettingsFileOpen(kFile1, plat::Disposition::CreateAlways));
    f.SettingsFileWrite("new\r\n");
    ASSERT_TRUE(f.SettingsFileClose());
    EXPECT_EQ(read(kFile1), "new\r\n") << "create-always replaces";
}

}  // namespace
