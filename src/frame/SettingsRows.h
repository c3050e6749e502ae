// Building and checking the member tables of the settings record (Settings.cpp) and of the
// device-wide settings (SettingsGlobals.cpp): the rows are made at compile time and each table
// is checked by a static_assert.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Settings.h"

namespace frame::setting_rows {

// A number between lower and upper, with its default.
constexpr SettingRow int_row(int no, const char* name, int32_t lower, int32_t upper, int32_t def) {
    SettingRow r{};
    r.no = no;
    r.name = name;
    r.lower = lower;
    r.upper = upper;
    r.def = def;
    return r;
}

// A text of at most maxlen bytes, with its default.
constexpr SettingRow text_row(int no, const char* name, uint32_t maxlen, const char* def) {
    SettingRow r{};
    r.no = no;
    r.name = name;
    r.maxlen = maxlen;
    r.text = def;
    return r;
}

constexpr size_t length(const char* s) { return std::char_traits<char>::length(s); }

// The table is complete and numbered in order (one row per member, row i for member i), and
// row_sound holds for every row.
template <size_t N, class RowSound>
constexpr bool table_sound(const SettingRow (&rows)[N], int members, RowSound row_sound) {
    if (N != static_cast<size_t>(members)) return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].no != static_cast<int>(i) || !row_sound(rows[i])) return false;
    return true;
}

}  // namespace frame::setting_rows
