// The icon generator (tools/gen_icons) on a tiny data set: the index and data files of both
// sets at the three sizes, the run-length codes as the icon decoder reads them, the PNG entries,
// the category folders, the progress pictures, and the refusals of bad rows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "ui/display.h"
#include "vocab/icon_paths.h"

namespace {

using test_support::TempFolder;

// The columns are split by tabs. The file and number columns together name the listing of a
// category, so SMILEYS with 1 becomes SMILEYS.1. Labels are single Latin-1 bytes, hence \xED for
// the accented i, and the last column fills both the es and the sp folder.
const std::string kCategories =
    "# group\tfile\tnumber\ten\tde\tfr\tes\n"
    "Smileys & Emotion\tSMILEYS\t1\tSmileys\tSmileys\tSmileys\tCaras\n"
    "Symbols\tSYMBOLS\t8\tSymbols\tSymbole\tSymboles\tS\xEDmbolos\n";

// RED fills the whole canvas; DOT is a small black disc in the middle of it.
const std::string kPictograms =
    "# tiny\n"
    "pict RED\ncolor FF0000\nrect 0 0 120 100\n"
    "pict DOT   # a disc\ncolor 000000\ncircle 60 50 10\n";

// Names chosen so that the device's order (case and Latin-1 capitals folded) differs from the
// byte order: "b" < "Cc" < "zz" < "\xC9t\xE9" (capital E acute, folded to e acute).
const std::string kIcons =
    "# name\tsource\tcategory\ten\tde\tfr\tes\n"
    "zz\tU+1F600\tSmileys & Emotion\tgrinning face\tgrinsendes Gesicht\tvisage rieur\tcara sonriendo\n"
    "Cc\tpict:RED\tSymbols\tred\trot\trouge\trojo\n"
    "b\tpict:DOT\tSymbols\t1 dot\tPunkt\tpoint\tpunto\n"
    "\xC9t\xE9\tpict:DOT\tSymbols\t\xE9t\xE9\tSommer\t\xE9t\xE9\tverano\n";

// Reads four bytes, lowest first, by starting at the highest one and shifting. The cast matters: a
// plain char may be signed, and a byte such as 0x94 would then spread ones over the upper bits.
// There is no bounds check, so at + 4 must not exceed the size.
uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(s[at + k]);
    return v;
}

// The same with the highest byte first, as PNG stores its numbers: 00 00 00 94 gives 148.
uint32_t Be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(s[at + k]);
    return v;
}

// Adds 32 to A-Z and to the bytes 192 to 220, so 0xC9 (201) becomes 0xE9 (233). Bytes from 221 on
// stay as they are. The parameter is unsigned because a negative char would miss the second range.
int Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 220) ? c + 32 : c; }

// Compares folded bytes, with 0 standing in after the end of a name, so a name sorts before any
// longer one that starts with it. Names that differ only in case give 0, as "cC" and "Cc" do. "zz"
// comes before "\xC9t\xE9" because 122 is less than 233.
int NameCompare(const std::string& a, const std::string& b) {
    for (size_t i = 0;; ++i) {
        const int ca = i < a.size() ? Fold(static_cast<unsigned char>(a[i])) : 0;
        const int cb = i < b.size() ? Fold(static_cast<unsigned char>(b[i])) : 0;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// One index row: offset and length cut the picture out of the .zyn file that belongs to the same
// .tbl. The flag is 1 for a run-length picture and 0 for a PNG.
struct Record {
    std::string name;
    int flag;
    uint32_t offset, length;
};

// A row takes 18 bytes: the name with its closing zero in bytes 0 to 8, the flag at 9, the offset
// at 10 and the length at 14. The name is read up to its first zero, which is why it may have at
// most 8 characters. A tail shorter than a row is dropped silently, so a caller that cares must
// check the file size itself.
std::vector<Record> Records(const std::string& tbl) {
    std::vector<Record> out;
    for (size_t at = 0; at + 18 <= tbl.size(); at += 18)
        out.push_back({std::string(tbl.c_str() + at), static_cast<uint8_t>(tbl[at + 9]), Le32(tbl, at + 10),
                       Le32(tbl, at + 14)});
    return out;
}

// Decodes a ZyIconFormat picture strictly: every code within the data, every write within the
// stride x height buffer, every row filled to the width, and the picture closed by 0 1.
// Returns false on any breach; counts the odd literals (whose pad byte must be skipped).
bool DecodeStrict(const std::string& zy, std::vector<uint8_t>* pixels, int* width, int* height, int* odd_literals) {
    // The header is 18 bytes long: "ZY" at 0, the width at 6, the height at 10 and the number of
    // code bytes at 14. That number must match what follows exactly. The limit of 1000 keeps a
    // damaged header from asking for a huge buffer.
    if (zy.size() < 18 || zy.compare(0, 2, "ZY") != 0) return false;
    const int w = static_cast<int>(Le32(zy, 6)), h = static_cast<int>(Le32(zy, 10));
    if (w <= 0 || h <= 0 || w > 1000 || h > 1000 || Le32(zy, 14) != zy.size() - 18) return false;
    // Rows are padded to a multiple of 4: a width of 53 gives 56, 74 gives 76, and 148 stays 148.
    // The padding is never written and keeps the 0xEE fill.
    const int stride = (w + 3) / 4 * 4;
    pixels->assign(static_cast<size_t>(stride) * h, 0xEE);
    // The codes start with the bottom row and work upwards, while the buffer has the top row
    // first. Index 0 is therefore the top left pixel, which the pixel tests rely on.
    int row = h - 1, x = 0;
    size_t i = 18;
    *odd_literals = 0;
    auto byte = [&](size_t at) { return static_cast<uint8_t>(zy[at]); };
    // Codes come in pairs. A first byte above 0 is a run of that many pixels of colour v; a first
    // byte of 0 makes v a command, or a literal count when v is 3 or more.
    while (i + 1 < zy.size()) {
        const int n = byte(i), v = byte(i + 1);
        i += 2;
        if (n > 0) {
            // After the top row is closed, row is -1, and a further run would write in front of
            // the buffer.
            if (row < 0 || x + n > w) return false;
            std::memset(&(*pixels)[static_cast<size_t>(row) * stride + x], v, n);
            x += n;
        } else if (v == 0 || v == 1) {
            if (x != w) return false;   // a row left short
            if (v == 1) {
                *width = w;
                *height = h;
                // The top row must be closed by 0 1 itself, not by 0 0 followed by 0 1, since that
                // would leave row at -1. Bytes after the closing pair are a breach too.
                return row == 0 && i == zy.size();
            }
            --row;
            x = 0;
        } else if (v == 2) {
            return false;   // the writer never uses the delta code
        } else {
            // A literal takes an even number of bytes: v = 3 uses three pixels and one pad byte,
            // so four bytes must still be there. The pad byte counts towards the data but not
            // towards the row.
            if (row < 0 || x + v > w || i + v + (v & 1) > zy.size()) return false;
            std::memcpy(&(*pixels)[static_cast<size_t>(row) * stride + x], zy.data() + i, v);
            x += v;
            i += v + (v & 1);
            if (v & 1) ++*odd_literals;
        }
    }
    // The data ran out before the closing 0 1.
    return false;
}

// Runs the real generator as a separate process on files in a temporary folder. Tests look only at
// its exit status, its error text and what it leaves under "card".
class IconGenerator : public ::testing::Test {
protected:
    // Runs the generator on the three data texts; the exit status and its error text.
    int Run(const std::string& icons, std::string* err = nullptr, const std::string& picts = kPictograms) {
        folder_.write("icons.tsv", icons);
        folder_.write("cats.tsv", kCategories);
        folder_.write("picts.txt", picts);
        // The command goes through the shell, so each path is put in single quotes, and standard
        // error is sent to a file that can be read afterwards.
        const std::string command = std::string("'") + TOLVERN_GEN_ICONS + "' --icons '" + folder_.file("icons.tsv") +
                                    "' --categories '" + folder_.file("cats.tsv") + "' --pictograms '" +
                                    folder_.file("picts.txt") + "' --font '" + TOLVERN_EMOJI_FONT + "' --out '" +
                                    folder_.file("card") + "' --jobs 2 2>'" + folder_.file("err.txt") + "'";
        // std::system returns a wait status, not the exit code. A generator killed by a signal
        // gives -1 here, which also differs from 0, so the refusal tests check the error text as
        // well.
        const int status = std::system(command.c_str());
        if (err) *err = folder_.read("err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Card(const std::string& relative) { return folder_.read("card/" + relative); }
    bool Exists(const std::string& relative) { return std::filesystem::exists(folder_.path() / "card" / relative); }

    TempFolder folder_{"gen-icons"};
};

// The expected size and coding of one index and data pair; zy tells run-length pictures from PNG
// ones.
struct SetFile {
    const char* base;
    int width, height;
    bool zy;
};
// The largest size is called ICONSML in one set and HQ_ICONSL in the other, so the names cannot be
// formed by just adding a prefix.
const SetFile kSetFiles[] = {
    {"ICONSS", 53, 44, true},     {"ICONSM", 74, 62, true},     {"ICONSML", 148, 124, true},
    {"HQ_ICONSS", 53, 44, false}, {"HQ_ICONSM", 74, 62, false}, {"HQ_ICONSL", 148, 124, false},
};

TEST_F(IconGenerator, EachSetAndSizeHasASortedIndexOfEntriesInsideItsDataFile) {
    ASSERT_EQ(Run(kIcons), 0) << folder_.read("err.txt");
    for (const SetFile& f : kSetFiles) {
        SCOPED_TRACE(f.base);
        const std::string tbl = Card(std::string("ICONS/") + f.base + ".tbl");
        const std::string zyn = Card(std::string("ICONS/") + f.base + ".zyn");
        // Four icons of 18 bytes each. Records would not notice a broken tail, so the size is
        // checked first.
        ASSERT_EQ(tbl.size(), 4u * 18);
        const auto recs = Records(tbl);
        const std::vector<std::string> order = {"b", "Cc", "zz", "\xC9t\xE9"};
        // End of the previous entry. Each offset must equal it, and after the loop it must equal
        // the size of the data file, so no bytes are left unclaimed.
        uint32_t end = 0;
        for (size_t i = 0; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].name, order[i]);
            if (i > 0) {
                EXPECT_LT(NameCompare(recs[i - 1].name, recs[i].name), 0);
            }
            EXPECT_EQ(recs[i].flag, f.zy ? 1 : 0);
            EXPECT_EQ(recs[i].offset, end);   // one after another, no gaps
            end = recs[i].offset + recs[i].length;
            // Must stop the test before substr, which throws when the offset lies beyond the data.
            ASSERT_LE(end, zyn.size());
            const std::string entry = zyn.substr(recs[i].offset, recs[i].length);
            if (f.zy) {
                std::vector<uint8_t> px;
                int w = 0, h = 0, odd = 0;
                ASSERT_TRUE(DecodeStrict(entry, &px, &w, &h, &odd)) << recs[i].name;
                EXPECT_EQ(w, f.width);
                EXPECT_EQ(h, f.height);
            } else {
                // 33 bytes are the 8-byte PNG signature plus the whole IHDR chunk: 4 length, 4
                // type, 13 data and 4 checksum. The fixed positions read below all lie within
                // them.
                ASSERT_GE(entry.size(), 33u);
                EXPECT_EQ(entry.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
                EXPECT_EQ(entry.compare(12, 4, "IHDR"), 0);
                EXPECT_EQ(Be32(entry, 16), static_cast<uint32_t>(f.width));
                EXPECT_EQ(Be32(entry, 20), static_cast<uint32_t>(f.height));
                EXPECT_EQ(entry[24], 8);   // bit depth
                EXPECT_EQ(entry[25], 6);   // RGBA
                // The closing chunk has no data, so its type stands 8 bytes before the end,
                // followed only by the checksum.
                EXPECT_EQ(entry.compare(entry.size() - 8, 4, "IEND"), 0);
            }
        }
        EXPECT_EQ(end, zyn.size());
    }
}

TEST_F(IconGenerator, StandardPixelsAreNearestPaletteColoursOverWhite) {
    ASSERT_EQ(Run(kIcons), 0) << folder_.read("err.txt");
    const std::string tbl = Card("ICONS/ICONSML.tbl"), zyn = Card("ICONS/ICONSML.zyn");
    const auto recs = Records(tbl);
    auto pixels = [&](const std::string& name, int* odd) {
        for (const Record& r : recs)
            if (r.name == name) {
                std::vector<uint8_t> px;
                int w = 0, h = 0;
                EXPECT_TRUE(DecodeStrict(zyn.substr(r.offset, r.length), &px, &w, &h, odd));
                return px;
            }
        ADD_FAILURE() << name << " missing";
        return std::vector<uint8_t>();
    };
    // 148 is already a multiple of 4, so stride and width agree and a pixel is found at row * 148
    // + column.
    constexpr int kStride = 148;
    int odd = 0;
    // RED: pure red is palette entry 35 (cube red FF, green 00, blue 00).
    const auto red = pixels("Cc", &odd);
    ASSERT_EQ(red.size(), 148u * 124);
    EXPECT_EQ(ui::PaletteColor(35), 0x0000FFu);
    // Row 62, column 74 is the middle of the 148 x 124 picture; the next check, near the left
    // edge, shows that the fill reaches outwards.
    EXPECT_EQ(red[62 * kStride + 74], 35);
    EXPECT_EQ(red[100 * kStride + 3], 35);
    // DOT: black in the middle, white (entry 255, never the key colour 245) around it.
    const auto dot = pixels("b", &odd);
    EXPECT_EQ(dot[62 * kStride + 74], 0);
    EXPECT_EQ(dot[0], 255);
    EXPECT_EQ(dot[123 * kStride + 147], 255);
    // The emoji has colour in the middle, white in the corners, and odd literals decoded
    // with their pad bytes.
    int emoji_odd = 0;
    const auto face = pixels("zz", &emoji_odd);
    EXPECT_EQ(face[0], 255);
    EXPECT_NE(face[62 * kStride + 74], 255);
    EXPECT_GT(emoji_odd, 0);
}

TEST_F(IconGenerator, ThePaletteIsTheDisplayPalette) {
    const std::string out = folder_.file("palette.txt");
    ASSERT_EQ(std::system((std::string("'") + TOLVERN_GEN_ICONS + "' --palette >'" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::string line;
    int i = 0;
    for (; std::getline(in, line) && i < 256; ++i) {
        const uint32_t rgb = static_cast<uint32_t>(std::stoul(line, nullptr, 16));
        // Swaps the outer bytes: FF0000 in the listing becomes 0x0000FF.
        const uint32_t bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;   // the program's 0x00BBGGRR
        EXPECT_EQ(bgr, ui::PaletteColor(i)) << "entry " << i;
    }
    EXPECT_EQ(i, 256);
}

TEST_F(IconGenerator, CategoryFoldersListTheIconsWithTheirLabels) {
    ASSERT_EQ(Run(kIcons), 0) << folder_.read("err.txt");
    EXPECT_EQ(Card("ICONS/CATS/en/SMILEYS.1"), "zz grinning face\r\n");
    // The lines follow the row order of icons.tsv, not the sorted order of the index: Cc stands
    // before b here.
    EXPECT_EQ(Card("ICONS/CATS/de/SYMBOLS.8"), "Cc rot\r\nb Punkt\r\n\xC9t\xE9 Sommer\r\n");
    EXPECT_EQ(Card("ICONS/CATS/fr/SYMBOLS.NAM"), "Symboles\r\n");
    EXPECT_EQ(Card("ICONS/CATS/sp/SYMBOLS.NAM"), "S\xEDmbolos\r\n");
    EXPECT_EQ(Card("ICONS/CATS/es/SYMBOLS.8"), Card("ICONS/CATS/sp/SYMBOLS.8"));
    // The Alphabet folder files each icon under the first letter of its label (accents
    // dropped), digits under "other"; every file's extension starts with 0. The numbers are
    // the chooser's places: "other" first, then A to Z, none left out.
    EXPECT_EQ(Card("ICONS/CATS/en/Alphabet.0/G.007"), "zz grinning face\r\n");
    EXPECT_EQ(Card("ICONS/CATS/en/Alphabet.0/other.000"), "b 1 dot\r\n");
    std::set<std::string> places;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path() / "card/ICONS/CATS/en/Alphabet.0"))
        places.insert(e.path().extension().string());
    std::set<std::string> wanted;
    // Builds the 27 extensions .000 to .026. Comparing whole sets catches both a missing place and
    // an extra one, and letters without icons need their file too.
    for (int n = 0; n <= 26; ++n) wanted.insert((n < 10 ? ".00" : ".0") + std::to_string(n));
    EXPECT_EQ(places, wanted);
    EXPECT_EQ(Card("ICONS/CATS/fr/Alphabet.0/E.005"), "\xC9t\xE9 \xE9t\xE9\r\n");
    EXPECT_EQ(Card("ICONS/CATS/en/Alphabet.0/R.018"), "Cc red\r\n");
    EXPECT_TRUE(Exists("ICONS/CATS/en/Alphabet.0/Z.026"));
    EXPECT_EQ(Card("ICONS/CATS/en/Alphabet.NAM"), "Alphabet\r\n");
}

TEST_F(IconGenerator, ProgressPicturesAreEightSmallPictures) {
    ASSERT_EQ(Run(kIcons), 0) << folder_.read("err.txt");
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> px;
        int w = 0, h = 0, odd = 0;
        ASSERT_TRUE(DecodeStrict(Card("System/PROGIND/" + std::to_string(i) + ".ZYN"), &px, &w, &h, &odd)) << i;
        EXPECT_LE(w, 230);
        EXPECT_LE(h, 75);
    }
    EXPECT_FALSE(Exists("System/PROGIND/8.ZYN"));
}

TEST_F(IconGenerator, BadRowsAreRefusedWithTheirLineAndNothingIsWritten) {
    const std::string good = "Cc\tpict:RED\tSymbols\tred\trot\trouge\trojo\n";
    struct Case {
        const char* what;
        std::string row;
        const char* reason;
        const char* line = "icons.tsv:2";
    };
    const Case cases[] = {
        {"duplicate in other case", "cC\tpict:DOT\tSymbols\ta\tb\tc\td\n", "duplicate name"},
        {"duplicate with a Latin-1 capital", "\xC9\tpict:DOT\tSymbols\ta\tb\tc\td\n\xE9\tpict:DOT\tSymbols\ta\tb\tc\td\n",
         "duplicate name", "icons.tsv:3"},
        {"nine characters", "ABCDEFGHI\tpict:DOT\tSymbols\ta\tb\tc\td\n", "longer than 8"},
        {"no name", "\tpict:DOT\tSymbols\ta\tb\tc\td\n", "missing name"},
        {"reserved name", "TextIcon\tpict:DOT\tSymbols\ta\tb\tc\td\n", "TEXTICON"},
        {"symbol-set marker", "abc!\tpict:DOT\tSymbols\ta\tb\tc\td\n", "ends in"},
        {"label of 33", "D1\tpict:DOT\tSymbols\t" + std::string(33, 'x') + "\tb\tc\td\n", "longer than 32"},
        {"UTF-8 label", "D1\tpict:DOT\tSymbols\ta\tGr\xC3\xBC\xC3\x9F" "e\tc\td\n", "not Latin-1"},
        {"control byte in label", "D1\tpict:DOT\tSymbols\ta\tb\tc\x01\td\n", "not Latin-1"},
        {"empty label", "D1\tpict:DOT\tSymbols\ta\t\tc\td\n", "empty label"},
        {"no glyph", "D1\tU+E000\tSymbols\ta\tb\tc\td\n", "no glyph"},
        {"no pictogram", "D1\tpict:NOPE\tSymbols\ta\tb\tc\td\n", "no pictogram"},
        {"bad source", "D1\temoji\tSymbols\ta\tb\tc\td\n", "neither"},
        {"unknown category", "D1\tpict:DOT\tPlants\ta\tb\tc\td\n", "unknown category"},
        {"six columns", "D1\tpict:DOT\tSymbols\ta\tb\tc\n", "7 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the output of the previous case; otherwise the check that ICONS does not exist
        // could fail for the wrong reason.
        std::filesystem::remove_all(folder_.path() / "card");
        std::string err;
        EXPECT_NE(Run(good + c.row, &err), 0);
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_FALSE(Exists("ICONS"));
    }
    std::string err;
    EXPECT_NE(Run(good, &err, kPictograms + "pict X\nsquare 1 2 3\n"), 0);
    EXPECT_NE(err.find("picts.txt:9: unknown command"), std::string::npos) << err;
    EXPECT_NE(Run(good, &err, kPictograms + "pict X\ncircle 1 2\n"), 0);
    EXPECT_NE(err.find("wrong number of numbers"), std::string::npos) << err;
}

// The default image: every name the program uses is in both sets at every size, the sets hold
// at least the 1,372 single-code-point emoji, and every category line names an icon.
TEST(DefaultIconImage, HoldsTheProgramsIconsInBothSetsAtEverySize) {
    const std::string card = TOLVERN_IMAGE_CARD;
    // Binary mode keeps the bytes of the index unchanged. A file that cannot be opened reads as an
    // empty string, which then fails the count of records.
    auto read = [&](const std::string& relative) {
        std::ifstream in(card + "/" + relative, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const char* const required[] = {
        "fastfwrd", "DEPSEQ",  "INV1S18L", "RETURN",   "BACKSPC",  "SPACE",    "SHIFT",    "TAB",      "DELETE",
        "ESCAPE",   "SMUP",    "SMU&R",    "SMRIGHT",  "SMD&R",    "SMDOWN",   "SMD&L",    "SMLEFT",   "SMU&L",
        "LRGUP",    "LRGU&R1", "LRGU&R2",  "LRGU&R3",  "LRGRIGHT", "LRGD&R1",  "LRGD&R3",  "LRGD&R2",  "LRGDOWN",
        "LRGD&L3",  "LRGD&L2", "LRGD&L1",  "LRGLEFT",  "LRGU&L3",  "LRGU&L1",  "LRGU&L2",  "ULEFT",    "UCENTER",
        "URIGHT",   "MLEFT",   "CENTER",   "MRIGHT",   "LLEFT",    "LCENTER",  "LRIGHT",   "DOWN1",    "DOWN3",
        "LEFT1",    "RIGHT1",  "UP1",      "COMPMENU", "NUDGEL",   "NUDGER",   "BTTNDOWN", "BTTNUP",   "CLICK",
        "DBLCLICK", "RTCLICK"};
    std::vector<std::string> names;
    for (const SetFile& f : kSetFiles) {
        SCOPED_TRACE(f.base);
        const std::string tbl = read(std::string("ICONS/") + f.base + ".tbl");
        const auto recs = Records(tbl);
        // 56 is the number of names in the required list, counted on top of the emoji.
        EXPECT_GE(recs.size(), 1372u + 56u);
        std::vector<std::string> here;
        for (const Record& r : recs) here.push_back(r.name);
        for (const char* name : required) {
            const bool found = std::any_of(here.begin(), here.end(), [&](const std::string& n) { return NameCompare(n, name) == 0; });
            EXPECT_TRUE(found) << name;
        }
        // Strictly rising order also rules out names that differ only in case, and the binary
        // search below depends on it.
        for (size_t i = 1; i < here.size(); ++i) EXPECT_LT(NameCompare(here[i - 1], here[i]), 0) << here[i];
        EXPECT_EQ(std::count_if(here.begin(), here.end(), [](const std::string& n) { return NameCompare(n, "TEXTICON") == 0; }), 0);
        // The first set becomes the reference for the other five.
        if (names.empty()) names = here;
        EXPECT_EQ(here, names);   // the same icons in every set and size
    }
    for (const char* lang : {"en", "de", "fr", "sp", "es"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(card + "/ICONS/CATS/" + lang)) {
            // The .NAM files hold a folder's label, not icon lines. The walk is recursive so that
            // it also reaches the Alphabet.0 folder.
            if (!e.is_regular_file() || e.path().extension() == ".NAM") continue;
            std::istringstream lines(read(std::filesystem::relative(e.path(), card).string()));
            std::string line;
            while (std::getline(lines, line)) {
                // The name ends at the first space; the label after it may contain more spaces.
                const std::string name = line.substr(0, line.find(' '));
                EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name,
                                               [](const std::string& a, const std::string& b) { return NameCompare(a, b) < 0; }))
                    << e.path() << ": " << line;
            }
        }
    }
}

}  // namespace
