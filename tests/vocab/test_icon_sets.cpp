// Icon sets: which set and size a name is found in, the index order, and damaged index and
// data files.
#include <atomic>
#include <thread>

#include "icon_test_util.h"

using itest::IconFixture;
using itest::ZyOf;
using vocab::IconPackEntry;
using vocab::IconRef;

namespace {

// One lookup and its result: expect_value is the pixel value that Drawn returns, so it tells apart
// sets that hold the same name, as BOTH is 10 in set 0 and 20 in set 1.
struct LookupCase {
    const char* what;
    int hq;              // UseHQIcons
    const char* name;    // looked up
    // Set 0 is a real result, so absence needs a negative value.
    int expect_set;      // -1 absent
    uint8_t expect_value;
};

TEST_F(IconFixture, TheNameChoosesTheSetAndFallsBackBetweenTheStandardSets) {
    // Set 0 (high quality) and set 1 (standard) share "BOTH"; each has one name of its own;
    // set 2 holds "PCS!" and set 3 "STAR#" ('#' the extra set's marker).
    WriteZySet("HQ_ICONSM", 1, {{"BOTH", 10}, {"HQONLY", 11}});
    // PCS and STAR stand here without their marks on purpose: a search that dropped the '!' of
    // "STAR!" or the '#' of "PCS#" and fell back to this set would find them, and the absent cases
    // would fail.
    WriteZySet("ICONSM", 1, {{"BOTH", 20}, {"STDONLY", 21}, {"PCS", 22}, {"STAR", 23}});
    WriteZySet("PCS", 1, {{"PCS!", 30}});
    WriteZySet("XTRAM", 1, {{"STAR#", 40}});
    // The marker is a run-time setting, so it has to be in place before the '#' names are looked
    // up.
    vocab::SetXtraIconMarker('#');
    const LookupCase cases[] = {
        {"high quality first", 1, "both", 0, 10},
        {"standard first", 0, "both", 1, 20},
        {"standard only, found from the high-quality setting", 1, "STDONLY", 1, 21},
        {"high quality only, found from the standard setting", 0, "hqonly", 0, 11},
        {"'!' looks in set 2 only", 1, "pcs!", 2, 30},
        {"'!' name not in set 2 is absent, even with the plain name in set 1", 0, "STAR!", -1, 0},
        {"the marker looks in set 3 only", 0, "star#", 3, 40},
        {"the marker name not in set 3 is absent", 1, "PCS#", -1, 0},
        {"unknown", 1, "NOSUCH", -1, 0},
        {"empty", 0, "", -1, 0},
        {"longer than 8 characters", 0, "STDONLYXX", -1, 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With 1 the search tries set 0 and then set 1, with 0 the other way round; names with a
        // mark are not affected.
        frame::IntSettingSet(frame::status.UseHQIcons, c.hq);
        int size = 1;
        IconRef ref{};
        const int found = vocab::GetIconBitsForDraw(c.name, &size, &ref, 0);
        EXPECT_EQ(found, c.expect_set >= 0 ? 1 : 0);
        EXPECT_EQ(vocab::FindIcon(c.name), found);
        // An absent name has no set, size or pixels to compare, so the remaining checks apply to
        // found names alone.
        if (!found) continue;
        EXPECT_EQ(ref.set, c.expect_set);
        EXPECT_EQ(size, 1);
        EXPECT_EQ(Drawn(c.name, &size), c.expect_value);
    }
}

// The size argument goes in as the size asked for and comes back as the size found. BIG exists in
// size 2 alone: asked for in size 0 it comes back with size 2 and value 2, but with exact set it
// is absent. ALL exists in every size with value 10 + size, which shows that the size asked for
// wins when it is there.
TEST_F(IconFixture, AnotherSizeIsTakenUnlessExactAndLargestFirst) {
    WriteZySet("ICONSML", 2, {{"BIG", 2}, {"ALL", 12}});
    WriteZySet("ICONSM", 1, {{"MID", 1}, {"ALL", 11}});
    WriteZySet("ICONSS", 0, {{"SMALL", 0}, {"ALL", 10}});
    frame::IntSettingSet(frame::status.UseHQIcons, 0);
    struct Case {
        const char* name;
        int asked, exact;
        int found_size;   // -1 absent
        int value;
    } cases[] = {
        {"BIG", 0, 0, 2, 2},   {"BIG", 0, 1, -1, 0}, {"MID", 2, 0, 1, 1},  {"SMALL", 1, 0, 0, 0},
        {"SMALL", 1, 1, -1, 0}, {"ALL", 0, 0, 0, 10}, {"ALL", 1, 1, 1, 11}, {"ALL", 2, 0, 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " asked " + std::to_string(c.asked) + (c.exact ? " exact" : ""));
        int size = c.asked;
        const int value = Drawn(c.name, &size, c.exact);
        // A failed search must leave the caller's size as it was. Drawn gives -1 here because 0 is
        // a real pixel value, the one SMALL has.
        if (c.found_size < 0) {
            EXPECT_EQ(value, -1);
            EXPECT_EQ(size, c.asked);
            continue;
        }
        EXPECT_EQ(size, c.found_size);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(IconFixture, NamesCompareIgnoringCaseIncludingLatin1Capitals) {
    // "\xC9T\xC9" is ÉTÉ; the index holds it in small letters. 0xF1 (ñ) is looked up as '~'.
    WriteZySet("ICONSM", 1, {{"\xE9t\xE9", 5}, {"A~B", 6}, {"ZEBRA", 7}});
    frame::IntSettingSet(frame::status.UseHQIcons, 0);
    // The literal "a\xF1" "b" is in two pieces because a hex escape takes every hex digit that
    // follows, and b is one.
    for (const char* name : {"\xC9T\xC9", "\xE9T\xE9", "\xE9t\xE9", "a\xF1" "b", "A~B", "zebra", "ZeBrA"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vocab::FindIcon(name), 1);
    }
    // A match needs the whole name: neither a shorter beginning nor a longer name may find ZEBRA.
    EXPECT_EQ(vocab::FindIcon("ZEBR"), 0);
    EXPECT_EQ(vocab::FindIcon("ZEBRAS"), 0);
    EXPECT_LT(vocab::IconNameCompare("\xC9", "\xEA"), 0) << "É folds to é, below ê";
    // 0xD7 and 0xF7 lie 0x20 apart like a capital and its small letter, but they are not a letter
    // pair, so the result stays the plain byte difference, -32.
    EXPECT_EQ(vocab::IconNameCompare("\xD7", "\xF7"), 0xD7 - 0xF7) << "the multiplication sign does not fold";
}

TEST_F(IconFixture, ATrailingPartialRecordIsIgnored) {
    std::string tbl, zyn, error;
    ASSERT_TRUE(vocab::PackIconSet({{"AAA", 1, ZyOf(1, 3)}, {"BBB", 1, ZyOf(1, 4)}}, &tbl, &zyn, &error));
    tbl += "CC";   // 37 bytes: two records
    WriteRaw("ICONSM", tbl, zyn);
    // Index records are 18 bytes each, so the two bytes added after the second record do not make
    // a third.
    EXPECT_EQ(vocab::IconSetIndex(1, 1).count, 2u);
    int size = 1;
    EXPECT_EQ(Drawn("BBB", &size), 4);
    EXPECT_EQ(vocab::FindIcon("CC"), 0);
}

TEST_F(IconFixture, AMissingIndexIsTriedAgainOnTheNextSearch) {
    frame::IntSettingSet(frame::status.UseHQIcons, 0);
    // This failed search comes before the file exists; if the failure were remembered, the search
    // after the write would still return 0.
    EXPECT_EQ(vocab::FindIcon("LATE"), 0);
    WriteZySet("ICONSM", 1, {{"LATE", 9}});
    EXPECT_EQ(vocab::FindIcon("LATE"), 1);
    EXPECT_EQ(vocab::MapIconSet(2, 0), nullptr) << "set 2 has no small file";
    // Sets run from 0 to 3, so 4 is out of range and must give null rather than index past the
    // sets.
    EXPECT_EQ(vocab::MapIconSet(4, 1), nullptr);
}

// Damaged set files: each gives a report in the trace and an absent icon, never a read
// outside the file.
TEST_F(IconFixture, DamagedSetFilesGiveAReportAndAnAbsentIcon) {
    struct Case {
        const char* what;
        // Changes the packed index and data in memory, before they are written to the card.
        std::function<void(std::string& tbl, std::string& zyn)> damage;
        const char* report;   // in the trace
        int found;            // the name is still found in the index
    };
    // Stores a 32-bit value with its low byte first, the byte order of the numbers in the index
    // and in the icon header.
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    // The damage is aimed at BBB, the second record, which starts at byte 18. Within a record,
    // byte 9 is the format flag, bytes 10 to 13 the data offset and bytes 14 to 17 the length. The
    // huge length 0xFFFFFFF0 matters because adding an offset of 16 or more to it wraps round in
    // 32 bits to a small number, which a careless bounds check would accept.
    const Case cases[] = {
        {"offset past the end", [&](std::string& t, std::string& z) { put32(t, 18 + 10, static_cast<uint32_t>(z.size())); },
         "past the end", 1},
        {"length past the end",
         [&](std::string& t, std::string& z) { put32(t, 18 + 14, static_cast<uint32_t>(z.size())); }, "do not fit", 1},
        {"huge length", [&](std::string& t, std::string&) { put32(t, 18 + 14, 0xFFFFFFF0u); }, "do not fit", 1},
        {"data cut short", [&](std::string&, std::string& z) { z.resize(z.size() - 20); }, "do not fit", 1},
        {"huge picture size in the header",
         [&](std::string& t, std::string& z) { put32(z, ReadOffset(t, 1) + 6, 0x7FFFFFFF); }, "damaged", 1},
        {"a run past its row", [&](std::string& t, std::string& z) {
             // The icon header takes 18 bytes, so this is the first code byte, the length of the
             // first run.
             const size_t at = ReadOffset(t, 1) + 18;
             z[at] = static_cast<char>(80);   // the first run grows past the 74-pixel row
         }, "damaged", 1},
        {"no end code", [&](std::string& t, std::string& z) {
             const size_t start = ReadOffset(t, 1);
             // The icon's data runs to the end of the file without its end code.
             z.resize(z.size() - 2);
             // The length in the index is shortened to match the cut file; otherwise the bounds
             // check would refuse the icon with "do not fit" and the decoder would never meet the
             // missing end code.
             put32(t, 18 + 14, static_cast<uint32_t>(z.size() - start));
         }, "damaged", 1},
        {"unsorted index", [&](std::string& t, std::string&) { std::swap_ranges(t.begin(), t.begin() + 18, t.begin() + 18); },
         "not sorted", 0},
        {"picture flagged, device format inside", [&](std::string& t, std::string&) { t[18 + 9] = 0; }, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes ICONSM again, so the set opened by the case before is closed first.
        vocab::IconSetsCloseAll();
        std::string tbl, zyn, error;
        ASSERT_TRUE(vocab::PackIconSet({{"AAA", 1, ZyOf(1, 3)}, {"BBB", 1, ZyOf(1, 4)}}, &tbl, &zyn, &error));
        c.damage(tbl, zyn);
        WriteRaw("ICONSM", tbl, zyn);
        frame::IntSettingSet(frame::status.UseHQIcons, 0);
        int size = 1;
        IconRef ref{};
        // The index search does not look into the icon's data, so BBB is still found with damaged
        // data; it is absent when the index itself is refused for its order.
        EXPECT_EQ(vocab::GetIconBitsForDraw("BBB", &size, &ref, 1), c.found);
        if (c.found) {
            std::vector<uint8_t> pixels(itest::Stride(74) * 62);
            // Byte 9 of the record chooses the decoder: nonzero for the device's format, 0 for a
            // picture. Either one must return 0 for the damaged data.
            EXPECT_EQ(ref.record[9] ? vocab::DrawSetZyIcon(ref, 1, pixels.data())
                                    : vocab::DrawSetIconImage(ref, 1, 0, 0, 1, 0, 0, -1, nullptr),
                      0);
        }
        EXPECT_NE(Trace().find(c.report), std::string::npos) << Trace();
    }
}

TEST_F(IconFixture, SeveralThreadsLoadAndDecodeTheSameSetsAtOnce) {
    WriteZySet("ICONSM", 1, {{"ONE", 1}, {"TWO", 2}});
    WriteZySet("HQ_ICONSM", 1, {{"THREE", 3}});
    // Set once before the threads start. THREE is in set 0 alone, so with this setting it is
    // reached by falling back from set 1, and the threads use both sets.
    frame::IntSettingSet(frame::status.UseHQIcons, 0);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Nothing has been looked up yet, so the first searches of the threads compete to load the
    // sets.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const char* names[] = {"ONE", "TWO", "THREE"};
            for (int i = 0; i < 50; ++i) {
                // Adding t makes neighbouring threads begin with different names: thread 0 with
                // ONE, thread 1 with TWO, thread 2 with THREE.
                const int which = (i + t) % 3;
                int size = 1;
                IconRef ref{};
                std::vector<uint8_t> pixels(itest::Stride(74) * 62);
                // The icons were written with values 1, 2 and 3 in the order of names, so a
                // correct pixel equals which + 1; any other value means that a thread got another
                // icon's data.
                if (!vocab::GetIconBitsForDraw(names[which], &size, &ref, 0) ||
                    !vocab::DrawSetZyIcon(ref, size, pixels.data()) || pixels[1] != which + 1)
                    ++wrong;
            }
        });
    // The threads use wrong by reference, so all of them must end before it is read and goes out
    // of scope.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
