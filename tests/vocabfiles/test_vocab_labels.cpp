// Every label of the first vocabulary fits the key that shows it, in the 5 x 9 layout it is
// written for: a key with a picture draws its label on one line under it, cut to the band; a
// key of text alone wraps its words and may take a smaller font, but a word that does not fit
// even the smallest is broken; a function key shows its function's name in the screen
// language. The vocabulary is read from the default image's file, loaded as a device loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/image_paths.h"
#include "vocabfiles/mti.h"

namespace {

constexpr int kKeyType = 1;   // the 5 x 9 grid
constexpr int kBandFont = 1;  // the label band's font of the grid's keys

struct VocabLabels : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        root_.add_image_fonts();
        ui::LoadFonts();
        std::ifstream in(std::filesystem::path(TOLVERN_VOCAB_IMAGE) / "Storage Card" / "VOC" / "DEFAULT" / "FirstWords.mti",
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty());
        Write("\\first.mti", bytes.str());
        ASSERT_EQ(vocabfiles::MtiImportPath("\\first.mti", vocabfiles::KIND_LOAD, 1), ui::PROMPT_TRANSFER_COMPLETE);
    }
    void TearDown() override {
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        ui::FreeFonts();
        vtest::DbFixture::TearDown();
    }

    // A label under a picture: one line of the band's font no wider than the band and the
    // white pixel the key face has on each side of it.
    static std::string BandProblem(const std::string& label) {
        plat::Size size{};
        ui::MeasureText(label.c_str(), kBandFont, 0, &size);
        const int room = ui::KeyOffsets(kKeyType).label_width + 2;
        if (size.width <= room) return "";
        return "\"" + label + "\" is " + std::to_string(size.width) + " pixels wide, the band " + std::to_string(room) + "\n";
    }
    // A text wrapped into the key face in the fonts given, largest first: it must fit without
    // a word broken across lines.
    static std::string WrapProblem(const std::string& text, std::initializer_list<int> fonts, const plat::Rect& rect,
                                   int spare) {
        char buf[ui::BUF256];
        snprintf(buf, sizeof buf, "%s", text.c_str());
        plat::Rect room = rect;
        bool fits = false;
        ui::FitWrappedText(fonts, buf, sizeof buf, &room, spare, &fits);
        if (fits && text == buf) return "";
        std::string shown = buf;
        for (char& c : shown)
            if (c == '\n') c = '|';
        return "\"" + text + "\" does not fit its key (drawn \"" + shown + "\")\n";
    }
    // A key of text alone (the white face, fonts 7 down to 2).
    static std::string TextKeyProblem(const std::string& text) {
        const ui::KeyTypeRect& r = ui::KeyTypeRects[kKeyType];
        return WrapProblem(text, {7, 6, 5, 4, 3, 2}, plat::Rect{r.dx + 3, r.dy + 3, r.dx + r.width - 4, r.dy + r.height - 4}, 0);
    }
    // A function key: its name in the screen language, a line for each piece between "-".
    static std::string FunctionKeyProblem(int code) {
        std::string name = ui::CurrentFunctionNames[code];
        for (char& c : name)
            if (c == '-') c = '\n';
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const ui::KeyTypeRect& r = ui::KeyTypeRects[kKeyType];
        return WrapProblem(name, {2, 8}, plat::Rect{r.dx + 4, r.dy + 3, r.dx + r.width - 4, r.dy + r.height - 4}, 1);
    }
};

// The text a record shows as its label: its label, or the first 32 characters of its message.
std::string Shown(const vocab::DbRecordInfo& r) {
    if (r.label[0]) return r.label;
    std::string m = r.message.substr(0, 32);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

std::string KeyName(const vocab::DbRecordInfo& r) {
    std::string s = "[";
    for (int i = 0; i < r.key_len; ++i) s += (i ? " " : "") + std::to_string(r.key[i]);
    return s + "] ";
}

TEST_F(VocabLabels, EveryLabelUnderAPictureFitsItsBand) {
    std::string problems;
    int checked = 0;
    const auto band = [&](const std::string& where, const std::string& label) {
        ++checked;
        if (const std::string p = BandProblem(label); !p.empty()) problems += where + p;
    };
    // The icon sequences: the label the last key of each shows, and the category records.
    vocab::DbForEachRecord(vocab::SEQ_AREA, [&](const vocab::DbRecordInfo& r) { band("sequence " + KeyName(r), Shown(r)); });
    // The activities: each one's name in the choice, each key's label.
    vocab::DbForEachRecord(vocab::ACT_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key[0] == 'H' || r.key[0] < 64) band("activity " + KeyName(r), Shown(r));
    });
    // The page keys with a picture.
    vocab::DbForEachRecord(vocab::PAGE_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key[0] < 64 && r.icon[0]) band("page key " + KeyName(r), Shown(r));
    });
    // The icon keyboard: each icon key's word, each labelled key's label.
    std::istringstream keys(Read("\\Storage Card\\VOC\\KEYS.1"));
    for (std::string line; std::getline(keys, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char* field : {"IconName=", "Label="})
            if (line.rfind(field, 0) == 0 && line.size() > strlen(field)) band("keyboard ", line.substr(strlen(field)));
    }
    EXPECT_GT(checked, 400);
    EXPECT_EQ(problems, "");
}

TEST_F(VocabLabels, EveryPageKeyOfTextFitsItsKeyInEveryScreenLanguage) {
    std::string problems;
    int words = 0, functions = 0;
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
        vocab::DbForEachRecord(vocab::PAGE_AREA, [&](const vocab::DbRecordInfo& r) {
            if (r.key[0] >= 64 || r.icon[0]) return;
            const std::string where = "language " + std::to_string(language) + " page key " + KeyName(r);
            const std::string label = Shown(r);
            if (r.label[0] == 0 && r.message.size() >= 2 && static_cast<uint8_t>(r.message[0]) == 0xA4) {
                ++functions;
                if (const std::string p = FunctionKeyProblem(static_cast<uint8_t>(r.message[1])); !p.empty()) problems += where + p;
            } else if (language == ui::LA_ENGLISH && label.size() > 1) {
                // A key of one character shows it large; the words are the same in every language.
                ++words;
                if (const std::string p = TextKeyProblem(label); !p.empty()) problems += where + p;
            }
        });
    }
    EXPECT_GT(words, 300);
    EXPECT_GT(functions, 5 * 20);
    EXPECT_EQ(problems, "");
}

}  // namespace
