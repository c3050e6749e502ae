// Old-format MTI files (versions 340, 320 and 290): the old settings record, the old key
// table, the old icon table entry, old text codes, page keys gathered in the scratch file, and
// page links by number rewritten as links by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/buffer.h"
#include "mti_records.h"
#include "platform/files.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/mti.h"

using namespace vocabfiles;

namespace {

// An 'm' record with a structured message (no colour, no font).
std::string Structured(const std::vector<int>& key, const std::string& label, const std::vector<int>& text) {
    std::vector<int> b = {0, static_cast<int>(key.size())};
    b.insert(b.end(), key.begin(), key.end());
    std::vector<int> msg = {0, static_cast<int>(label.size())};
    for (char c : label) msg.push_back(static_cast<unsigned char>(c));
    msg.push_back(0);
    msg.insert(msg.end(), text.begin(), text.end());
    b.push_back(static_cast<int>(msg.size()));
    b.insert(b.end(), msg.begin(), msg.end());
    return Rec('m', b);
}

// An old file of the version: area 1, the old settings record (volume 5, start page 12, the
// key of row 1 column 2 hidden), one row of the old key table, an old icon table entry, page 12
// "Twelve", and an icon sequence whose text holds old codes, a link to page 12 and a link to
// page 4000.
std::string OldFile(int version) {
    std::string f = "v" + std::to_string(version) + " 1 TOLVERN\r\n";
    std::vector<int> area = {26, 1};
    for (char c : std::string("Old area")) area.push_back(c);
    area.resize(27, 0);
    f += Rec(version < 300 ? 'A' : 'a', area);
    std::vector<int> settings(2 + 130, 0);
    settings[0] = 131;
    settings[1] = 0;
    int* d = settings.data() + 2;
    d[8] = 5;                  // Volume
    d[10] = 0x40 | 1;          // SpeechOn, Locations 1
    d[119] = 12;               // CrntPage
    for (int c = 0; c < 16; ++c) d[13 + c] = 0xFF;
    d[13 + 2] = 0xFF & ~(1 << 1);   // column 2: the key of row 1 hidden
    f += Rec('U', settings);
    std::vector<int> row(256, 0);
    row[0] = 1;                 // row 1
    int* e = row.data() + 1 + 2 * 21;   // column 2
    e[0] = 7;                   // icon 7
    e[1] = 0;                   // no function
    for (int i = 0; i < 3; ++i) e[2 + i] = "Dog"[i];
    for (int i = 0; i < 6; ++i) e[12 + i] = "DOGPIC"[i];
    e[20] = 3;                  // colour 3, transparent
    f += Rec('K', row);
    f += Rec('I', {0, 4, 1, 9});
    f += Structured({253, 64, 12, 0}, "Twelve", {1});
    // 240 176 130 131, the old page link 253 46 12, and the old two-argument link to page 4000.
    f += Structured({1, 2}, "", {'x', 240, 176, 130, 131, 253, 46, 12, 254, 140, 33, 63, 'y'});
    return f;
}

struct MtiOld : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
    }
};

TEST_F(MtiOld, OldFilesImportToTheirCurrentForm) {
    const std::string expected_text =
        std::string("x\x80\xA0\xFC\xB0") + "\xA4\x8C(Twelve)" + std::string("\xA6\x8C\x21\x3Fy");
    for (int version : {340, 320, 290}) {
        SCOPED_TRACE(version);
        vocab::DbInitMemory(0);
        frame::SettingsReset(frame::status);
        Write("\\old.mti", OldFile(version));
        EXPECT_EQ(MtiImportPath("\\old.mti", KIND_LOAD, 1), 281);
        EXPECT_EQ(vtest::Get(1, {1, 2}), expected_text);
        vocab::RebuildPageNames();
        EXPECT_EQ(vocab::FindPageByName("Twelve"), 12);
        EXPECT_EQ(static_cast<int32_t>(frame::status.Volume), 5);
        EXPECT_EQ(static_cast<int32_t>(frame::status.CrntPage), 12);
        const vocab::KeyRecord& key = vocab::keysState.KeyGrid[0x12];
        EXPECT_EQ(static_cast<int32_t>(key.Icon), 7);
        EXPECT_STREQ(static_cast<const char*>(key.Label), "Dog");
        EXPECT_STREQ(static_cast<const char*>(key.IconName), "DOGPIC");
        EXPECT_EQ(static_cast<int32_t>(key.Transparent), 1);
        EXPECT_EQ(static_cast<int32_t>(key.Hidden), 1);
        EXPECT_EQ(static_cast<int32_t>(vocab::keysState.KeyGrid[0x13].Hidden), 0);
        EXPECT_EQ(static_cast<int32_t>(frame::status.bUpdateMasks), 1);
    }
}

TEST_F(MtiOld, BadRowsAndPageKeysGatheredInTheScratchFile) {
    root_.add_folder("Storage Card/Voc");
    std::string f = "v320 1 TOLVERN\r\n";
    std::vector<int> area = {26, 1};
    area.resize(27, 0);
    f += Rec('a', area);
    // A key table row past the grid is refused.
    std::vector<int> row(256, 0);
    row[0] = 9;
    f += Rec('K', row);
    f += Structured({253, 64, 12, 0}, "Twelve", {1});
    // The keys of page 12: page type 1, then key 0x11 (transparent, colour 3, label Hi, text
    // "hi" with the old byte 240), and a key whose length runs past the data.
    std::vector<int> keys = {1, 0x11, 0x07};
    for (char c : std::string("Hi")) keys.push_back(c);
    keys.resize(22, 0);
    keys.push_back(3);
    keys.push_back(0);
    keys.push_back('h');
    keys.push_back(240);
    keys.push_back('i');
    std::vector<int> bad = {0x12, 0};
    bad.resize(21, 0);
    bad.push_back(0xFF);
    bad.push_back(0x7F);
    keys.insert(keys.end(), bad.begin(), bad.end());
    std::vector<int> head = {2 + 4, FT_OLD_PAGE_KEYS, 12};
    for (char c : std::string("Twel")) head.push_back(c);
    f += Rec('N', head);
    for (size_t at = 0, chunk = 0; at < keys.size(); at += 32, ++chunk) {
        std::vector<int> n = {0, static_cast<int>(chunk >> 8), static_cast<int>(chunk & 255)};
        for (size_t i = at; i < keys.size() && i < at + 32; ++i) n.push_back(keys[i]);
        n[0] = static_cast<int>(n.size() - 1);
        f += Rec('n', n);
    }
    Write("\\old.mti", f);
    EXPECT_EQ(MtiImportPath("\\old.mti", KIND_LOAD, 1), 281);
    EXPECT_EQ(vtest::Get(6, {12, 0, 0x11}), "h\x80i");
    EXPECT_EQ(vtest::Get(6, {12, 0, 0x12}), "<absent>");
    EXPECT_FALSE(Exists("\\Storage Card\\Voc\\Mti.tmp"));
}

// The lead byte 0xA7 that an old element with three argument bytes becomes is no lead byte of
// the current format: it passes with its code only, and a link right after it is still found
// and named.
TEST_F(MtiOld, ALinkAfterAThreeArgumentElementIsNamed) {
    vocab::DbInitMemory(0);
    frame::SettingsReset(frame::status);
    Write("\\old.mti", OldFile(340));
    ASSERT_EQ(MtiImportPath("\\old.mti", KIND_LOAD, 1), 281);
    vocab::RebuildPageNames();
    const std::string text = "\xA7\x05\xA5\x2E\x0C!";
    char* message = static_cast<char*>(frame::BufAlloc(170, static_cast<int>(text.size()) + 1));
    ASSERT_NE(message, nullptr);
    memcpy(message, text.c_str(), text.size() + 1);
    int length = static_cast<int>(text.size());
    EXPECT_EQ(ConvertLinksToNames(&message, &length), 1);
    EXPECT_EQ(std::string(message, static_cast<size_t>(length)), "\xA7\x05\xA4\x8C(Twelve)!");
    frame::BufFree(&message);
}

TEST_F(MtiOld, OldTextCodes) {
    MtiState state;
    state.MtiVersion = 340;
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xF0\xB0\x82\x83", "\x80\xA0\xFC\xB0"},
        {"a\xFC\x98z", "a\xA4\xBBz"},                 // a function element, code 152 becoming 187
        {"\xFD\x2E\xF0", "\xA5\x2E\xF0"},             // the argument byte stays as it is
        {"\xFE\x8C", "\xA6\x8C"},                     // a text that ends inside the arguments
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        ConvertOldText(state, s.data());
        EXPECT_EQ(s, c.out);
    }
    state.MtiVersion = 350;
    std::string s = "\xF0";
    ConvertOldText(state, s.data());
    EXPECT_EQ(s, "\xF0");
}

// The 'n' records of a carried file's bytes.
std::string Chunks(const std::vector<int>& bytes) {
    std::string out;
    for (size_t at = 0, chunk = 0; at < bytes.size(); at += 32, ++chunk) {
        std::vector<int> n = {0, static_cast<int>(chunk >> 8), static_cast<int>(chunk & 255)};
        for (size_t i = at; i < bytes.size() && i < at + 32; ++i) n.push_back(bytes[i]);
        n[0] = static_cast<int>(n.size() - 1);
        out += Rec('n', n);
    }
    return out;
}

// An old activity: its header (number and name) and the keys of its row in the activity form
// (24-byte header, then the message), each key given as flags, label, icon and text.
struct OldKey {
    int flags;
    std::string label, icon;
    std::vector<int> text;
};
std::string OldActivity(int number, const std::string& name, const std::vector<OldKey>& keys) {
    std::vector<int> head = {static_cast<int>(1 + 2 + name.size()), FT_OLD_ACT_HEADER, number & 63, number >> 6};
    for (char c : name) head.push_back(c);
    std::string out = Rec('N', head) + Rec('N', {2, FT_OLD_ACT_KEYS, 2});
    std::vector<int> bytes;
    for (const OldKey& k : keys) {
        std::vector<int> h(24, 0);
        h[1] = k.flags;
        for (size_t i = 0; i < k.label.size(); ++i) h[2 + i] = k.label[i];
        for (size_t i = 0; i < k.icon.size(); ++i) h[12 + i] = k.icon[i];
        h[22] = static_cast<int>(k.text.size());
        bytes.insert(bytes.end(), h.begin(), h.end());
        bytes.insert(bytes.end(), k.text.begin(), k.text.end());
    }
    return out + Chunks(bytes);
}

std::string ActKey(int a, int slot) {
    return vtest::Get(7, {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), 0, static_cast<uint8_t>(slot)});
}

TEST_F(MtiOld, OldActivitiesArriveWithTheirKeys) {
    root_.add_folder("Storage Card/Voc");
    for (int version : {340, 290}) {
        SCOPED_TRACE(version);
        vocab::DbInitMemory(0);
        frame::IntSettingSet(frame::status.ActTemplate, -1);
        std::string f = "v" + std::to_string(version) + " 1 TOLVERN\r\n";
        std::vector<int> area = {26, 1};
        area.resize(27, 0);
        f += Rec(version < 300 ? 'A' : 'a', area);
        // Below 300 an 'R' record is read whole: its hexadecimal digits are no record letters.
        if (version < 300) f += Rec('R', {3, 0xAD, 0xBE, 0xEA});
        f += OldActivity(6, "Play", {{0, "Ball", "BALL", {'b', 'a', 'l', 'l', 240}},
                                     {0, "", "", {}},
                                     {0x07, "", "", {'g', 'o'}}});
        // A second activity numbered 6 takes a free number; its keys follow it.
        f += OldActivity(6, "Again", {{0, "", "", {'a', 'g', 'a', 'i', 'n'}}});
        Write("\\old.mti", f);
        EXPECT_EQ(MtiImportPath("\\old.mti", KIND_LOAD, 1), 281);

        vocab::BuildActivityIndex();
        ASSERT_EQ(vocab::NumberOfActivities(), 2);
        EXPECT_EQ(vocab::ActivityAtIndex(0), 6);
        const int again = vocab::ActivityAtIndex(1);
        ASSERT_GE(again, 0);
        EXPECT_NE(again, 6);
        EXPECT_EQ(vocab::FindActivityByName("Play"), 6);
        EXPECT_EQ(vocab::FindActivityByName("Again"), again);
        EXPECT_EQ(ActKey(6, 0), "ball\x80");
        EXPECT_EQ(ActKey(6, 1), "<absent>");
        EXPECT_EQ(ActKey(6, 2), "go");
        EXPECT_EQ(ActKey(again, 0), "again");
        // The row is filled as a new activity's is before the keys of the file take their
        // places: without an activity template, the next-frame key at the end of the row.
        const int last = vocab::KeysPerRow() - 1;
        ASSERT_GT(last, 2);
        for (int a : {6, again}) EXPECT_EQ(ActKey(a, last), "\xA4\x2C") << "activity " << a;
        char label[33] = {}, icon[9] = {};
        uint32_t colour = 0;
        const uint8_t key[4] = {6, 0, 0, 0};
        ASSERT_GE(vocab::DbReadRecord(7, key, 4, {.iconName = icon, .label = label}), 0);
        EXPECT_STREQ(label, "Ball");
        EXPECT_STREQ(icon, "BALL");
        const uint8_t key2[4] = {6, 0, 0, 2};
        ASSERT_GE(vocab::DbReadRecord(7, key2, 4, {.colour = &colour}), 0);
        EXPECT_TRUE(colour & 0x80000000u);
        EXPECT_FALSE(Exists("\\Storage Card\\Voc\\Mti.tmp"));
    }
}

}  // namespace
