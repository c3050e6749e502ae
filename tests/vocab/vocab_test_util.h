// What the record database's tests share: a device root in a fresh temporary folder with
// "\Storage Card\VOC", empty database memory, the messages the database gave the user, the
// assertion reports (from the trace), and short forms of the record operations.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

#include "support/device_root.h"

namespace vtest {

using Key = std::vector<uint8_t>;
inline std::vector<std::string> g_messages;

struct DbFixture : ::testing::Test {
    void SetUp() override {
        frame::bReportingOff = 1;
        root_.add_folder("Storage Card/VOC");
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        g_messages.clear();
        vocab::DbMessageSink = [](const char* text) { g_messages.emplace_back(text); };
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        frame::SettingsReset(frame::status);
        vocab::SetDbSubdir(nullptr);
        vocab::AltDbRelease();
        vocab::DbInitMemory(1);
        for (auto& f : vocab::DbDirty) f = false;
    }
    void TearDown() override {
        vocab::DbMessageSink = nullptr;
        vocab::AltDbRelease();
        vocab::SetDbSubdir(nullptr);
        plat::trace_close();
        std::filesystem::remove(trace_path_);
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    }

    // The assertion reports since the test began ("assert EXPRESSION FILE LINE" lines).
    std::vector<std::string> Asserts() const {
        std::vector<std::string> out;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);)
            if (line.rfind("assert ", 0) == 0) out.push_back(line.substr(7));
        return out;
    }
    bool Asserted(const std::string& expression) const {
        for (const std::string& a : Asserts())
            if (a.rfind(expression + " ", 0) == 0) return true;
        return false;
    }

    static std::string Read(const std::string& path) {
        std::string b;
        EXPECT_TRUE(plat::read_file(path, &b)) << path;
        return b;
    }
    static bool Exists(const std::string& path) { return plat::file_exists(path); }
    static void Write(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(plat::write_file_atomic(path, bytes)) << path;
    }
    // The names in a folder.
    static std::vector<std::string> Folder(const std::string& folder = "\\Storage Card\\VOC") {
        std::vector<std::string> names;
        for (const auto& e : plat::find_files(folder + "\\*.*")) names.push_back(e.name);
        return names;
    }

    test_support::DeviceRoot root_{"vocab"};
    std::string trace_path_;
};

// The text of a prompt in the current screen language.
inline std::string Prompt(int id) { return ui::TXT[id] ? ui::TXT[id] : ""; }

inline int Put(int area, const Key& key, const std::string& message, const char* icon = nullptr,
               const char* label = nullptr, uint32_t colour = vocab::NO_COLOR) {
    return vocab::DbWriteRecord(area, key.data(), static_cast<int>(key.size()),
                                {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                 .iconName = icon, .label = label, .colour = colour});
}

inline int Find(int area, const Key& key) {
    return vocab::DbFindRecord(area, key.data(), static_cast<int>(key.size()));
}

inline int Del(int area, const Key& key) {
    return vocab::DbDeleteRecord(area, key.data(), static_cast<int>(key.size()));
}

// The message of a record, "<absent>" when there is none.
inline std::string Get(int area, const Key& key) {
    char* message = nullptr;
    const int n = vocab::DbReadRecord(area, key.data(), static_cast<int>(key.size()), {.message = &message});
    std::string out = n >= 0 && message ? std::string(message, static_cast<size_t>(n)) : "<absent>";
    if (message) frame::BufFree(&message);
    return out;
}

// The area's bytes up to its end mark, as its file holds them after the header.
inline std::string AreaBytes(int area) {
    uint8_t* start = nullptr;
    int32_t size = vocab::DbAreaSize(area);
    switch (area) {
    case 1: start = vocab::dbMem.SeqAreaStart; break;
    case 2: start = vocab::dbMem.SpellAreaStart; break;
    case 3: start = vocab::dbMem.DictAreaStart; break;
    case 4: start = vocab::dbMem.IrAreaStart; break;
    case 5: start = vocab::dbMem.ToolsAreaStart; break;
    case 6: start = vocab::dbMem.PageAreaStart; break;
    case 7: start = vocab::dbMem.ActAreaStart; break;
    case 10: start = vocab::dbMem.AltDbStart; break;
    }
    if (!start || size < 6) return {};
    return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(size - 6));
}

// Fills the main block with records of area 7 (group 250) until exactly `leave` bytes are
// left.
inline void FillMainBlock(int leave) {
    for (int n = 0;; ++n) {
        const int left = vocab::DB_MAX_MEM - vocab::dbMem.mem_used - leave;
        const int overhead = n == 0 ? 6 + 4 + 1 : 4 + 1;
        if (left == 0) return;
        ASSERT_GE(left, overhead);
        ASSERT_LT(n, 256);
        int m = left - overhead;
        if (m > vocab::DB_MAX_MESSAGE) m = std::min(vocab::DB_MAX_MESSAGE, m - 10);
        ASSERT_EQ(Put(vocab::ACT_AREA, {250, static_cast<uint8_t>(n)}, std::string(static_cast<size_t>(m), 'f')),
                  vocab::DB_OK);
    }
}

// All keys of an area in the order they are stored.
inline std::vector<Key> Keys(int area) {
    std::vector<Key> keys;
    vocab::DbForEachRecord(area, [&](const vocab::DbRecordInfo& r) { keys.emplace_back(r.key, r.key + r.key_len); });
    return keys;
}

}  // namespace vtest
