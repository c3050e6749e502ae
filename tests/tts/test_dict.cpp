// Dictionary files: loading, and refusing damaged ones without reading past them.
#include <gtest/gtest.h>

#include "tts/devfile.h"
#include "tts/dict.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictEntry;
using tts_test::DictionaryBytes;
using tts_test::Put32;
using tts_test::TempDir;
using tts_test::WriteFile;

TEST(Dictionary, LoadsEntriesInFileOrder) {
    TempDir dir;
    WriteFile(dir.file("d.dic"), DictionaryBytes({{1, "cat", "kaet"}, {0x80000000u, "dog", "dog"}}));
    TtsDictionary d;
    ASSERT_EQ(DictionaryLoad(nullptr, d, dir.file("d.dic"), true, false), TTS_OK);
    ASSERT_EQ(d.count, 2u);
    EXPECT_STREQ(DictionaryEntry(d, 0).spelling, "cat");
    EXPECT_STREQ(DictionaryEntry(d, 0).pronunciation, "kaet");
    EXPECT_EQ(DictionaryEntry(d, 1).form_class, 0x80000000u);
    EXPECT_EQ(DictionaryLoad(nullptr, d, dir.file("d.dic"), true, false), TTS_ERROR) << "a second load";
    DictionaryFree(d);
    EXPECT_EQ(d.count, 0u);
}

TEST(Dictionary, MissingAndEmptyFiles) {
    TempDir dir;
    TtsDictionary d;
    EXPECT_EQ(DictionaryLoad(nullptr, d, dir.file("none.dic"), true, false), TTS_INVALID_PARAM);
    EXPECT_EQ(DictionaryLoad(nullptr, d, dir.file("none.dic"), false, false), TTS_OK);
    WriteFile(dir.file("empty.dic"), {0, 0, 0, 0});
    EXPECT_EQ(DictionaryLoad(nullptr, d, dir.file("empty.dic"), true, false), TTS_OK);
    EXPECT_EQ(d.count, 0u);
    EXPECT_EQ(d.table, nullptr);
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
    TempDir dir;
    for (const auto& c : cases) {
        WriteFile(dir.file("bad.dic"), c.bytes);
        TtsDictionary d;
        EXPECT_EQ(DictionaryLoad(nullptr, d, dir.file("bad.dic"), true, false), TTS_ERROR) << c.what;
        EXPECT_EQ(d.count, 0u) << c.what;
        EXPECT_EQ(d.table, nullptr) << c.what;
    }
}

TEST(DeviceFiles, FindFilesWhateverTheirCase) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "Storage Card");
    WriteFile(dir.file("Storage Card/tts_us.dic"), {0, 0, 0, 0});
    DeviceFilesSetRoot(dir.path.string());
    EXPECT_EQ(DeviceToHostPath("\\STORAGE CARD\\TTS_US.DIC"), dir.file("Storage Card/tts_us.dic"));
    EXPECT_EQ(DeviceToHostPath("\\..\\..\\etc"), dir.file("etc")) << "never leaves the root";
    DeviceFilesSetRoot(".");
}
