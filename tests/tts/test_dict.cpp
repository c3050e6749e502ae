// Dictionary files (tts/dict.cpp): loading from the device's files, refusing damaged ones
// without reading past them, and their names from the registry.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tts/dict.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DeviceRoot;
using tts_test::DictEntry;
using tts_test::DictionaryBytes;
using tts_test::Put32;
using tts_test::WriteFile;

TEST(Dictionary, LoadsEntriesInFileOrder) {
    DeviceRoot root;
    std::filesystem::create_directories(root.path() / "Storage Card");
    WriteFile(root.file("Storage Card/d.dic"), DictionaryBytes({{1, "cat", "kaet"}, {0x80000000u, "dog", "dog"}}));
    TtsDictionary d;
    // Device paths are found whatever the letter case.
    ASSERT_EQ(DictionaryLoad(nullptr, d, "\\STORAGE CARD\\D.DIC", true, false), TTS_OK);
    ASSERT_EQ(d.count, 2u);
    EXPECT_STREQ(DictionaryEntry(d, 0).spelling, "cat");
    EXPECT_STREQ(DictionaryEntry(d, 0).pronunciation, "kaet");
    EXPECT_EQ(DictionaryEntry(d, 1).form_class, 0x80000000u);
    EXPECT_EQ(DictionaryLoad(nullptr, d, "\\Storage Card\\d.dic", true, false), TTS_ERROR) << "a second load";
    DictionaryFree(d);
    EXPECT_EQ(d.count, 0u);
}

TEST(Dictionary, MissingEmptyAndUnreadableFiles) {
    DeviceRoot root;
    TtsDictionary d;
    EXPECT_EQ(DictionaryLoad(nullptr, d, "\\none.dic", true, false), TTS_INVALID_PARAM);
    EXPECT_EQ(DictionaryLoad(nullptr, d, "\\none.dic", false, false), TTS_OK);
    EXPECT_EQ(DictionaryLoad(nullptr, d, "\\no folder\\none.dic", true, false), TTS_INVALID_PARAM);
    EXPECT_EQ(DictionaryLoad(nullptr, d, "", true, false), TTS_INVALID_PARAM);
    WriteFile(root.file("empty.dic"), {0, 0, 0, 0});
    EXPECT_EQ(DictionaryLoad(nullptr, d, "\\empty.dic", true, false), TTS_OK);
    EXPECT_EQ(d.count, 0u);
    EXPECT_EQ(d.table, nullptr);
    // A folder of that name is there but cannot be read: refused, not taken for absent.
    std::filesystem::create_directories(root.path() / "folder.dic");
    EXPECT_EQ(DictionaryLoad(nullptr, d, "\\folder.dic", false, false), TTS_ERROR);
}

TEST(Dictionary, DamagedFilesAreRefused) {
    const auto good = DictionaryBytes({{1, "cat", "kaet"}, {2, "dog", "dog"}});
    auto with = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"shorter than its data", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"no data size", {2, 0, 0, 0, 5}},
        {"huge count", with([](auto& b) { b[3] = 0x40; })},
        {"huge data size", with([](auto& b) { b[7] = 0x7F; })},
        {"offset beyond the data", with([](auto& b) { b[12] = 0xF0; })},
        {"entry without its NULs", with([](auto& b) { b.back() = 'x'; })},
    };
    DeviceRoot root;
    for (const auto& c : cases) {
        WriteFile(root.file("bad.dic"), c.bytes);
        TtsDictionary d;
        EXPECT_EQ(DictionaryLoad(nullptr, d, "\\bad.dic", true, false), TTS_ERROR) << c.what;
        EXPECT_EQ(d.count, 0u) << c.what;
        EXPECT_EQ(d.table, nullptr) << c.what;
    }
}

// The names come from "MainDict" and "UserDict"; the default names stand for a missing
// key or value, a value of another type, or one too long for the engine's path buffer.
TEST(Dictionary, PathsComeFromTheRegistry) {
    DeviceRoot root;
    DictionaryClearPaths();
    const char* main_key = "SOFTWARE\\SpeechEngine\\4.60\\US";
    const char* user_key = "Software\\SpeechEngine\\4.60\\US";
    auto paths = [] {
        std::string main, user;
        DictionaryPaths(&main, user);
        return std::make_pair(main, user);
    };
    EXPECT_EQ(paths(), std::make_pair(std::string("TTS_US.DIC"), std::string("USER_US.DIC"))) << "no keys";

    plat::RegKey m, u;
    ASSERT_TRUE(m.create(plat::RegRoot::LocalMachine, main_key));
    ASSERT_TRUE(u.create(plat::RegRoot::CurrentUser, user_key));
    EXPECT_EQ(paths().first, "TTS_US.DIC") << "no value";
    ASSERT_TRUE(m.set_string("MainDict", "\\Storage Card\\Speech\\main.dic"));
    ASSERT_TRUE(u.set_string("UserDict", "\\Storage Card\\mine.dic"));
    EXPECT_EQ(paths(), std::make_pair(std::string("\\Storage Card\\Speech\\main.dic"),
                                      std::string("\\Storage Card\\mine.dic")));
    // The user path alone is read when the main dictionary is already loaded.
    std::string user;
    DictionaryPaths(nullptr, user);
    EXPECT_EQ(user, "\\Storage Card\\mine.dic");

    ASSERT_TRUE(m.set_dword("MainDict", 1));
    ASSERT_TRUE(u.set_string("UserDict", "\\" + std::string(512, 'x')));
    EXPECT_EQ(paths(), std::make_pair(std::string("TTS_US.DIC"), std::string("USER_US.DIC")))
        << "a number and an over-long text";
    ASSERT_TRUE(u.set_string("UserDict", std::string(512, 'x')));
    EXPECT_EQ(paths().second, std::string(512, 'x')) << "512 characters fit";

    // Paths set by a tool stand in for the registry until cleared.
    DictionarySetPaths("\\a.dic", "");
    EXPECT_EQ(paths(), std::make_pair(std::string("\\a.dic"), std::string()));
    DictionaryClearPaths();
    EXPECT_EQ(paths().second, std::string(512, 'x'));
}

namespace {
std::vector<std::string> Spellings(const TtsDictionary& d) {
    std::vector<std::string> v;
    for (uint32_t i = 0; i < d.count; ++i) v.push_back(DictionaryEntry(d, i).spelling);
    return v;
}
}  // namespace

// Edits of a user dictionary: each step's result, and the spellings in table order after it
// (folded to upper case; a spelling that differs only in letter case is another entry).
TEST(UserDictionary, EditsKeepTheSpellingOrder) {
    enum Op { Add, Delete, Replace };
    const struct {
        Op op;
        const char* spelling;
        const char* pronunciation;
        TtsResult result;
        std::vector<std::string> after;
    } steps[] = {
        {Add, "moose", "mus", TTS_OK, {"moose"}},
        {Add, "apple", "aepxl", TTS_OK, {"apple", "moose"}},
        {Add, "Zebra", "zibrx", TTS_OK, {"apple", "moose", "Zebra"}},
        {Add, "bill", "bil", TTS_OK, {"apple", "bill", "moose", "Zebra"}},
        {Add, "Bill", "bil", TTS_OK, {"apple", "bill", "Bill", "moose", "Zebra"}},
        {Add, "MOOSE", "mus", TTS_OK, {"apple", "bill", "Bill", "moose", "MOOSE", "Zebra"}},
        {Add, "moose", "moz", TTS_ERROR, {"apple", "bill", "Bill", "moose", "MOOSE", "Zebra"}},
        {Delete, "Moose", "", TTS_ERROR, {"apple", "bill", "Bill", "moose", "MOOSE", "Zebra"}},
        {Delete, "bill", "", TTS_OK, {"apple", "Bill", "moose", "MOOSE", "Zebra"}},
        {Replace, "zebra", "x", TTS_ERROR, {"apple", "Bill", "moose", "MOOSE", "Zebra"}},
        {Replace, "Zebra", "zebrx", TTS_OK, {"apple", "Bill", "moose", "MOOSE", "Zebra"}},
        {Delete, "apple", "", TTS_OK, {"Bill", "moose", "MOOSE", "Zebra"}},
    };
    TtsDictionary d;
    uint32_t form = 1;
    for (const auto& s : steps) {
        TtsResult r = 0;
        switch (s.op) {
        case Add: r = UserDictAdd(d, form++, s.spelling, s.pronunciation); break;
        case Delete: r = UserDictDelete(d, s.spelling); break;
        case Replace: r = UserDictReplace(d, s.spelling, s.pronunciation); break;
        }
        EXPECT_EQ(r, s.result) << s.spelling;
        EXPECT_EQ(Spellings(d), s.after) << s.spelling;
        for (uint32_t i = 0; i < d.count; ++i)
            EXPECT_EQ(UserDictFind(d, DictionaryEntry(d, i).spelling), static_cast<int32_t>(i));
    }
    EXPECT_EQ(UserDictFind(d, "zebra"), -1) << "letter case counts";
    // The replaced entry has its new pronunciation and the form class it was added with.
    const DictEntryView zebra = DictionaryEntry(d, static_cast<uint32_t>(UserDictFind(d, "Zebra")));
    EXPECT_STREQ(zebra.pronunciation, "zebrx");
    EXPECT_EQ(zebra.form_class, 3u);
    for (const char* s : {"Bill", "moose", "MOOSE", "Zebra"}) EXPECT_EQ(UserDictDelete(d, s), TTS_OK) << s;
    EXPECT_EQ(d.count, 0u);
    EXPECT_EQ(d.table, nullptr) << "the last delete frees the dictionary";
    EXPECT_EQ(UserDictSave(d, "\\u.dic"), TTS_ERROR) << "nothing to save";
}

// A saved user dictionary loads back as it was; a file that cannot be written is reported.
TEST(UserDictionary, SavedFileLoadsBack) {
    DeviceRoot root;
    TtsDictionary d;
    ASSERT_EQ(UserDictAdd(d, 7, "tolvern", "tolvxrn"), TTS_OK);
    ASSERT_EQ(UserDictAdd(d, 0x80000001u, "Avery", "evxri"), TTS_OK);
    ASSERT_EQ(UserDictAdd(d, 2, "aac", "eeysi"), TTS_OK);
    ASSERT_EQ(UserDictSave(d, "\\user_us.dic"), TTS_OK);
    EXPECT_EQ(UserDictSave(d, "\\no folder\\user_us.dic"), TTS_ERROR);

    TtsDictionary loaded;
    ASSERT_EQ(DictionaryLoad(nullptr, loaded, "\\USER_US.DIC", true, false), TTS_OK);
    ASSERT_EQ(Spellings(loaded), Spellings(d));
    for (uint32_t i = 0; i < d.count; ++i) {
        EXPECT_EQ(DictionaryEntry(loaded, i).form_class, DictionaryEntry(d, i).form_class);
        EXPECT_STREQ(DictionaryEntry(loaded, i).pronunciation, DictionaryEntry(d, i).pronunciation);
    }
    EXPECT_EQ(tts_test::ReadFile(root.file("user_us.dic")), DictionaryFileBytes(d));
    // Edits go on over a loaded dictionary.
    EXPECT_EQ(UserDictAdd(loaded, 1, "banana", "bxnaenx"), TTS_OK);
    EXPECT_EQ(Spellings(loaded), (std::vector<std::string>{"aac", "Avery", "banana", "tolvern"}));
    DictionaryFree(d);
    DictionaryFree(loaded);
}
