// What the icon set tests share: a device root with "\Storage Card\ICONS", the icon sets
// forgotten before and after each test, the trace, and small sets made with the packer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "support/device_root.h"
#include "ui/display_keys.h"
#include "vocab/icon.h"
#include "vocab/icon_pictures.h"

namespace itest {

inline size_t Stride(int width) { return (static_cast<size_t>(width) + 3) & ~size_t{3}; }

// A picture of the size in the device's format: every pixel the value, with a diagonal of
// the second value so that row order matters.
inline std::vector<uint8_t> ZyOf(int size, uint8_t value, uint8_t mark = 0) {
    const ui::IconDims& d = ui::IconSizes[size];
    std::vector<uint8_t> pixels(Stride(d.width) * static_cast<size_t>(d.height), value);
    for (int y = 0; y < d.height && y < d.width; ++y) pixels[Stride(d.width) * static_cast<size_t>(y) + y] = mark;
    return vocab::EncodeZyIcon(pixels.data(), d.width, d.height, Stride(d.width));
}

struct IconFixture : ::testing::Test {
    void SetUp() override {
        frame::bReportingOff = 1;
        frame::SettingsReset(frame::status);
        root_.add_folder("Storage Card/ICONS");
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        vocab::IconSetsCloseAll();
        vocab::SetXtraIconMarker(0);
    }
    void TearDown() override {
        vocab::IconSetsCloseAll();
        vocab::SetXtraIconMarker(0);
        frame::SettingsReset(frame::status);
        plat::trace_close();
        std::filesystem::remove(trace_path_);
    }

    // The data offset of record i of an index.
    static size_t ReadOffset(const std::string& tbl, int i) {
        return vocab::ReadLE32(reinterpret_cast<const uint8_t*>(tbl.data()) + 18 * i + 10);
    }

    std::string Trace() const {
        std::ifstream f(trace_path_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Writes a set file pair from icons.
    void WriteSet(const std::string& file, const std::vector<vocab::IconPackEntry>& entries) {
        std::string tbl, zyn, error;
        ASSERT_TRUE(vocab::PackIconSet(entries, &tbl, &zyn, &error)) << error;
        WriteRaw(file, tbl, zyn);
    }
    void WriteRaw(const std::string& file, const std::string& tbl, const std::string& zyn) {
        root_.write("Storage Card/ICONS/" + file + ".tbl", tbl);
        root_.write("Storage Card/ICONS/" + file + ".zyn", zyn);
    }
    // A set of icons in the device's format at one size, one value each.
    void WriteZySet(const std::string& file, int size, const std::vector<std::pair<std::string, uint8_t>>& icons) {
        std::vector<vocab::IconPackEntry> entries;
        for (const auto& [name, value] : icons) entries.push_back({name, 1, ZyOf(size, value)});
        WriteSet(file, entries);
    }

    // The icon drawn at a size decoded into a buffer: its first pixel, or -1 when absent.
    int Drawn(const char* name, int* size, int exact = 0) {
        vocab::IconRef ref{};
        if (!vocab::GetIconBitsForDraw(name, size, &ref, exact)) return -1;
        const ui::IconDims& d = ui::IconSizes[*size];
        std::vector<uint8_t> pixels(Stride(d.width) * static_cast<size_t>(d.height), 7);
        if (!vocab::DrawSetZyIcon(ref, *size, pixels.data())) return -2;
        return pixels[1];
    }

    test_support::DeviceRoot root_;
    std::string trace_path_;
};

}  // namespace itest
