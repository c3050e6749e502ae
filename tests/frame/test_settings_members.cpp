// The member tables of the settings record and of the device-wide settings (frame/SettingsTable.h)
// held row by row against the documented members in settings_members.txt: names in member
// order, kinds, bounds on both boards, defaults on every board, text lengths, and which
// device-wide members a reset spares.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"

#include "support/fixture_paths.h"

using namespace frame;

namespace {

// One parsed fixture line. Which fields count depends on kind: "str" and "hex" rows fill just
// upper, which then holds the maximum length, while "int" rows fill lower, upper and def, with vgx
// and rev telling whether their variant values were given.
struct Row {
    std::string table, name, kind;   // kind: "int", "str" or "hex"
    int no = 0, reset = 0;
    int32_t lower = 0, upper = 0, def = 0;
    bool vgx = false, rev = false;
    int32_t vgx_a = 0, vgx_b = 0;    // status: variant bounds; global: variant defaults (revision, none)
    int32_t rev_def = 0;
};

// Base 0 lets the prefix choose the radix: 0x10 reads as 16 and 010 as octal 8. A word without
// digits throws.
int32_t Num(const std::string& s) { return static_cast<int32_t>(std::stol(s, nullptr, 0)); }

// Splits lines at white space and keeps those whose first word is the table name, so blank lines
// and rows of the other table drop out. "global 3 Name 1 0 10 5 rev 7" gives no 3, reset 1, bounds
// 0 to 10, def 5 and rev_def 7. If the file cannot be opened the result is empty, and the callers'
// size check stops them.
std::vector<Row> Documented(const std::string& table) {
    std::ifstream in(TOLVERN_SETTINGS_MEMBERS);
    EXPECT_TRUE(in.good()) << TOLVERN_SETTINGS_MEMBERS;
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::vector<std::string> w;
        for (std::string x; f >> x;) w.push_back(x);
        if (w.empty() || w[0] != table) continue;
        Row r;
        r.table = w[0];
        r.no = std::stoi(w[1]);
        r.name = w[2];
        size_t i = 3;
        // Global rows have one more column, so the columns after it are read relative to i.
        if (table == "global") r.reset = std::stoi(w[i++]);
        if (w[i] == "str" || w[i] == "hex") {
            r.kind = w[i];
            r.upper = Num(w[i + 1]);
        } else {
            r.kind = "int";
            r.lower = Num(w[i]);
            r.upper = Num(w[i + 1]);
            r.def = Num(w[i + 2]);
            // The optional groups may come in either order: vgx takes three words, rev two. A vgx
            // with a single value ends up as an unknown column.
            for (i += 3; i + 1 < w.size();) {
                if (w[i] == "vgx" && i + 2 < w.size()) {
                    r.vgx = true;
                    r.vgx_a = Num(w[i + 1]);
                    r.vgx_b = Num(w[i + 2]);
                    i += 3;
                } else if (w[i] == "rev") {
                    r.rev = true;
                    r.rev_def = Num(w[i + 1]);
                    i += 2;
                } else {
                    ADD_FAILURE() << "unknown column in: " << line;
                    break;
                }
            }
        }
        rows.push_back(r);
    }
    return rows;
}

// Sets the board globals for one scope. The old values are saved before the body overwrites them
// and come back in the destructor, even when a failed ASSERT returns early.
struct Board {
    Board(int vgx, int revision) : vgx_(bVgxBoard.load()), revision_(BoardRevision) {
        bVgxBoard = vgx;
        BoardRevision = revision;
    }
    ~Board() {
        bVgxBoard = vgx_;
        BoardRevision = revision_;
    }
    int32_t vgx_, revision_;
};

TEST(SettingsMembers, TheSettingsRecordIsTheDocumentedOne) {
    const std::vector<Row> rows = Documented("status");
    ASSERT_EQ(rows.size(), static_cast<size_t>(StatusRecord::kMembers));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Together with the size check this rules out gaps and duplicates, so each member is
        // visited once.
        ASSERT_EQ(r.no, static_cast<int>(i)) << "the fixture is in member order";
        Setting& m = status.Member(r.no);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(std::string(m.Name()), r.name);
        if (r.kind == "int") {
            auto* n = dynamic_cast<IntSetting*>(&m);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->Default(), r.def);
            for (int vgx : {0, 1}) {
                Board board(vgx, 0);
                // Variant bounds need both a vgx board and a vgx group in the row: "0 10 5 vgx 0
                // 20" expects an upper bound of 10 on board 0 and 20 on board 1.
                const bool variant = vgx && r.vgx;
                EXPECT_EQ(n->LowerBound(), variant ? r.vgx_a : r.lower) << "board " << vgx;
                EXPECT_EQ(n->UpperBound(), variant ? r.vgx_b : r.upper) << "board " << vgx;
            }
        } else {
            auto* t = dynamic_cast<StringSetting*>(&m);
            ASSERT_NE(t, nullptr);
            // Compares both ways: a hex row needs the hex type, and a plain str row must not have
            // it.
            EXPECT_EQ(dynamic_cast<HexStringSetting*>(&m) != nullptr, r.kind == "hex");
            EXPECT_EQ(t->MaxLen(), static_cast<uint32_t>(r.upper));
        }
    }
}

TEST(SettingsMembers, TheDeviceWideSettingsAreTheDocumentedOnes) {
    const std::vector<Row> rows = Documented("global");
    ASSERT_EQ(rows.size(), static_cast<size_t>(GlobalSettings::kMembers));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        ASSERT_EQ(r.no, static_cast<int>(i)) << "the fixture is in member order";
        GlobalSettingBase& m = Globals.Member(r.no);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(std::string(m.Name()), r.name);
        EXPECT_EQ(m.IsResettable(), r.reset != 0);
        if (r.kind == "int") {
            auto* n = dynamic_cast<GlobalSetting*>(&m);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->LowerBound(), r.lower);
            EXPECT_EQ(n->UpperBound(), r.upper);
            // The vgx defaults win over rev on a vgx board. With def 5, rev 7 and vgx 8 9 the four
            // wants are 5, 7, 8, 9; without the vgx group they are 5, 7, 7, 5.
            struct { int vgx, revision; int32_t want; } boards[] = {
                {0, 0, r.def},
                {0, 1, r.rev ? r.rev_def : r.def},
                {1, 1, r.vgx ? r.vgx_a : r.rev ? r.rev_def : r.def},
                {1, 0, r.vgx ? r.vgx_b : r.def},
            };
            for (const auto& b : boards) {
                Board board(b.vgx, b.revision);
                EXPECT_EQ(n->Default(), b.want) << "board " << b.vgx << " revision " << b.revision;
            }
        } else {
            auto* t = dynamic_cast<GlobalStringSetting*>(&m);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->MaxLen(), static_cast<uint32_t>(r.upper));
            EXPECT_STREQ(t->Default(), "");
        }
    }
}

}  // namespace
