// The function picker (vocab/store_tools.cpp): the tool list and its order, the pages of the
// picker, the elements of SMART-PUNCT-UATION and OUTPUT-MACRO byte for byte, the OUTPUT-MACRO
// key table and its generator, and InsertFunctionElement with cancelled questions, small
// buffers and the functions built only during the text entry; the pickers run as menus.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "platform/gdi.h"
#include "ui/menu.h"
#include "ui/texts.h"
#include "vocab/gen_macros_path.h"
#include "vocab/store.h"

#include "support/temp_folder.h"
#include "ui/menu_test_util.h"

namespace {

std::string HexOf(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) snprintf(b, sizeof b, s.empty() ? "%02x" : " %02x", c), s += b;
    return s;
}

class ToolList : public testing::Test {
protected:
    void SetUp() override {
        frame::bReportingOff = 1;
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        ui::testMode.bSqpMode = 0;
        frame::TextEntryActive = 0;
    }
    void TearDown() override {
        ui::testMode.bSqpMode = 0;
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    }
};

TEST_F(ToolList, TheTableHoldsEachCodeOnce) {
    const std::set<uint8_t> codes(std::begin(vocab::ToolTable), std::end(vocab::ToolTable));
    EXPECT_EQ(codes.size(), static_cast<size_t>(vocab::TOOL_TABLE_SIZE));
    for (uint8_t code : codes) EXPECT_NE(std::string(ui::CurrentFunctionNames[code]), "UNKNOWN") << int(code);
}

// LOAD-SQP is offered only in SQP mode; the list is in name order in every language.
TEST_F(ToolList, LoadSqpOnlyInSqpModeAndTheListIsSorted) {
    vocab::ToolList list;
    for (int sqp = 0; sqp <= 1; ++sqp) {
        ui::testMode.bSqpMode = sqp;
        for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
            ui::SetScreenLanguage(ui::ScreenLanguage, language);
            vocab::BuildToolList(&list);
            SCOPED_TRACE("sqp " + std::to_string(sqp) + " language " + std::to_string(language));
            EXPECT_EQ(list.count, vocab::TOOL_TABLE_SIZE - 1 + sqp);
            EXPECT_EQ(list.first, 0);
            const std::set<uint8_t> codes(list.codes, list.codes + list.count);
            EXPECT_EQ(codes.size(), static_cast<size_t>(list.count));
            EXPECT_EQ(codes.count(FN_LOAD_SQP), static_cast<size_t>(sqp));
            for (int i = 1; i < list.count; ++i)
                EXPECT_LE(vocab::CompareToolNames(list.codes[i - 1], list.codes[i]), 0)
                    << ui::CurrentFunctionNames[list.codes[i - 1]] << " / " << ui::CurrentFunctionNames[list.codes[i]];
        }
    }
    // English: the names in order, the cursor moves last: they show their arrows, which sort
    // after every other first character.
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    vocab::BuildToolList(&list);
    EXPECT_STREQ(ui::CurrentFunctionNames[list.codes[0]], "ABBREV-IATION-EXPANSION-OFF");
    std::set<uint8_t> last(list.codes + list.count - 4, list.codes + list.count);
    EXPECT_EQ(last, (std::set<uint8_t>{51, 52, 53, 54}));
    for (uint8_t code : last) EXPECT_STRNE(ui::FunctionDisplayName(code), "") << int(code);
}

TEST_F(ToolList, NamesCompareByFirstCharactersThenWhole) {
    // Hyphens, line feeds and bars read as blanks; case does not count.
    EXPECT_EQ(vocab::CompareToolNames(FN_SWITCH_USER_AREA, FN_SWITCH_USER_AREA_BY_NAME), 0);
    EXPECT_LT(vocab::CompareToolNames(FN_SET_PAGE, FN_SET_PAGE_TEMPORARY), 0);
    EXPECT_GT(vocab::CompareToolNames(FN_SET_PAGE_TEMPORARY, FN_SET_PAGE), 0);
    EXPECT_LT(vocab::CompareToolNames(FN_ACTIVATE_KEY, FN_ROLL_DICE), 0);
    EXPECT_GT(vocab::CompareToolNames(FN_SING, FN_ROLL_DICE), 0);
}

// "More" goes on by 36 and back to the first page past the end; "Previous" from the first
// page goes to the page holding the last code, which for 72 codes is the second page.
TEST_F(ToolList, PagesOfThirtySix) {
    struct Case {
        int count, first;
        int more, previous, items;
    } cases[] = {
        {72, 0, 36, 36, 39},  {72, 36, 0, 0, 39},   {73, 0, 36, 72, 39},  {73, 72, 0, 36, 4},
        {36, 0, 0, 0, 39},    {10, 0, 0, 0, 13},    {184, 180, 0, 144, 7}, {184, 0, 36, 180, 39},
        {0, 0, 0, 0, 3},      {37, 36, 0, 0, 4},
    };
    for (const Case& c : cases) {
        vocab::ToolList list;
        list.count = c.count;
        list.first = c.first;
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.first));
        EXPECT_EQ(vocab::ToolListNextPage(list), c.more);
        EXPECT_EQ(vocab::ToolListPreviousPage(list), c.previous);
        EXPECT_EQ(vocab::ToolListItemCount(list), c.items);
    }
}

std::string Built(int (*build)(int, char*, int), int arg, int size = vocab::FUNCTION_ELEMENT_SIZE) {
    std::vector<char> out(static_cast<size_t>(size) + 1, '#');
    const int n = build(arg, out.data(), size);
    EXPECT_EQ(out[static_cast<size_t>(size)], '#') << "written past the buffer";
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return std::string(out.data(), static_cast<size_t>(n));
}

int Punctuation(int c, char* out, int size) { return vocab::BuildPunctuationElement(static_cast<char>(c), out, size); }

TEST_F(ToolList, SmartPunctuationElementsByteForByte) {
    const std::string head = "\xA4\x37\xA4\x78\x1B" "backspace.\xA4\x74";
    const std::string sentence = "\xA4\x83\xA4\x53\xA4\x82";
    struct Case {
        char c;
        std::string bytes;
    } cases[] = {
        {'.', head + ". " + sentence + "\xA4\x7Bperiod "},
        {'!', head + "! " + sentence + "\xA4\x7B" "exclamation point "},
        {'?', head + "? " + sentence + "\xA4\x7Bquestion mark "},
        {',', head + ", \xA4\x7B" "comma "},
        {';', head + "; \xA4\x7Bsemicolon "},
        {':', head + ": \xA4\x7B" "colon "},
        {'x', ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HexOf(Built(Punctuation, c.c)), HexOf(c.bytes)) << c.c;
    // A buffer too small for the element gives nothing rather than part of it.
    const int whole = static_cast<int>(cases[0].bytes.size());
    EXPECT_EQ(Built(Punctuation, '.', whole + 1), cases[0].bytes);
    EXPECT_EQ(Built(Punctuation, '.', whole), "");
    EXPECT_EQ(Built(Punctuation, '.', 1), "");
}

TEST_F(ToolList, OutputMacroElementsByteForByte) {
    EXPECT_EQ(HexOf(Built(vocab::BuildOutputMacroElement, 0)), HexOf("\xA4\x78\x1Breturn.\xA4\x7Breturn"));
    EXPECT_EQ(HexOf(Built(vocab::BuildOutputMacroElement, 4)), HexOf("\xA4\x78\x1B" "left arrow.\xA4\x7Bleft arrow"));
    EXPECT_EQ(HexOf(Built(vocab::BuildOutputMacroElement, 18)), HexOf("\xA4\x78\x1B" "control.\xA4\x7B" "control"));
    EXPECT_EQ(HexOf(Built(vocab::BuildOutputMacroElement, 35)),
              HexOf("\xA4\x78\x1BMAC command.\xA4\x7Bmac command"));
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    EXPECT_EQ(HexOf(Built(vocab::BuildOutputMacroElement, 0)), HexOf("\xA4\x78\x1Breturn.\xA4\x7B" "eingabe"));
    EXPECT_EQ(Built(vocab::BuildOutputMacroElement, -1), "");
    EXPECT_EQ(Built(vocab::BuildOutputMacroElement, vocab::OUTPUT_MACROS), "");
    EXPECT_EQ(Built(vocab::BuildOutputMacroElement, 0, 10), "");
}

// The 39 keys in the order the picker shows them, each command the escape character, the
// name and a full stop, each text present in every language.
TEST_F(ToolList, TheOutputMacroTable) {
    const char* const names[] = {
        "return", "insert", "home", "page up", "left arrow", "right arrow", "down arrow", "up arrow",
        "option", "capslock", "shift", "end", "page down", "f1", "f2", "f3", "f4", "applications",
        "control", "alt", "escape", "tab", "f5", "f6", "f7", "f8", "delete word", "numlock", "enter",
        "delete character", "delete word", "f9", "f10", "f11", "f12", "MAC command", "windows key",
        "start menu", "printscreen"};
    static_assert(std::size(names) == vocab::OUTPUT_MACROS);
    for (int i = 0; i < vocab::OUTPUT_MACROS; ++i) {
        const vocab::OutputMacro& m = vocab::OutputMacros[i];
        EXPECT_STREQ(m.name, names[i]);
        EXPECT_EQ(std::string(m.command), "\x1B" + std::string(names[i]) + ".");
        for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
            ui::SetScreenLanguage(ui::ScreenLanguage, language);
            EXPECT_STRNE(ui::TXT[m.spoken], "") << i << " language " << language;
            EXPECT_STRNE(ui::TXT[m.key_text], "") << i << " language " << language;
        }
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    EXPECT_STREQ(ui::TXT[vocab::OutputMacros[0].key_text], "RETURN");
    EXPECT_STREQ(ui::TXT[vocab::OutputMacros[38].key_text], "PRINT SCREEN");
}

std::string Insert(uint8_t code, int size = vocab::FUNCTION_ELEMENT_SIZE, uint8_t arg = 0) {
    std::vector<char> out(static_cast<size_t>(size) + 1, '#');
    const int n = vocab::InsertFunctionElement({.code = code, .args = {arg, 0}}, out.data(), size);
    EXPECT_EQ(out[static_cast<size_t>(size)], '#') << "written past the buffer";
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return std::string(out.data(), static_cast<size_t>(n));
}

// Functions without a question are the bare element; a question whose picker is cancelled
// (the pickers of later parts of the program are cancelled for now) inserts nothing.
TEST_F(ToolList, ElementsWithoutQuestionsAndCancelledQuestions) {
    EXPECT_EQ(HexOf(Insert(FN_CLEAR_DISPLAY)), HexOf("\xA4\x3A"));
    EXPECT_EQ(Insert(FN_CLEAR_DISPLAY, 2), "");
    EXPECT_EQ(Insert(0), "");
    // The questions whose pickers are still placeholders, which give no answer. (The theme
    // functions ask through the icon-sequence engine's own picker, tested with it.)
    const uint8_t cancelled[] = {FN_SET_PAGE, FN_SET_PAGE_TEMPORARY, FN_RANDOM_CHOICE, FN_SET_USER_SPELL_PAGE,
                                 FN_SET_ACTIVITY, FN_OPEN_NOTEBOOK, FN_LOAD_SEQUENCE_SET};
    for (uint8_t code : cancelled) EXPECT_EQ(Insert(code), "") << int(code);
    // IR is only built while the first argument byte is clear.
    EXPECT_EQ(Insert(FN_IR, vocab::FUNCTION_ELEMENT_SIZE, 1), "");
}

// Outside the text entry these functions are not built at all: no question is asked.
TEST_F(ToolList, SomeFunctionsOnlyDuringTextEntry) {
    const uint8_t codes[] = {FN_MP3_PLAY_FILE, FN_MP3_PLAY_PLAYLIST, FN_MP3_PLAY_DRIVE, FN_PHONE_DIAL_NUMBER,
                             FN_PHONE_SEND_TEXT_MESSAGE, FN_OUTPUT_MACRO, FN_INTELLITOOLS_BUTTON,
                             FN_SMART_PUNCTUATION};
    for (uint8_t code : codes) EXPECT_EQ(Insert(code), "") << int(code);
    EXPECT_FALSE(ui::MenuActive());
}

TEST(StorePreview, TwoLinesOfSixty) {
    char first[vocab::PREVIEW_LINE_MAX + 1], second[vocab::PREVIEW_LINE_MAX + 1];
    const std::string text = std::string(60, 'a') + std::string(60, 'b') + "ccc";
    vocab::SplitPreviewLines(text.c_str(), first, second);
    EXPECT_EQ(std::string(first), std::string(60, 'a'));
    EXPECT_EQ(std::string(second), std::string(60, 'b'));
    vocab::SplitPreviewLines("one\rtwo", first, second);
    EXPECT_STREQ(first, "one two");
    EXPECT_STREQ(second, "");
}

// ---------------------------------------------------------------- the pickers as menus

class Pickers : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        frame::TextEntryActive = 0;
    }
};

TEST_F(Pickers, PunctuationPickerGivesTheMarkOrNothing) {
    int chosen = -1;
    StartLogic([&] { chosen = vocab::ChoosePunctuation(); });
    Post(2);   // items are posted by their index: ". ? !"
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen, '!');
    StartLogic([&] { chosen = vocab::ChoosePunctuation(); });
    Tap(menu_test::KeyCentreX(8), menu_test::KeyCentreY(4));   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen, 0);
}

TEST_F(Pickers, OutputMacroDuringTextEntryInsertsTheChosenKey) {
    std::string element;
    StartLogic([&] {
        frame::TextEntryActive = 1;
        char out[vocab::FUNCTION_ELEMENT_SIZE];
        const int n = vocab::InsertFunctionElement({.code = FN_OUTPUT_MACRO}, out, sizeof out);
        element.assign(out, static_cast<size_t>(n));
        frame::TextEntryActive = 0;
    });
    Tap(menu_test::KeyCentreX(0), menu_test::KeyCentreY(2));   // the 19th key: control
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(HexOf(element), HexOf("\xA4\x78\x1B" "control.\xA4\x7B" "control"));
}

// ROLL-DICE asks how many dice: the count becomes its argument byte; Cancel inserts nothing.
TEST_F(Pickers, RollDiceTakesTheCountOfTheDiceMenu) {
    for (const bool ok : {true, false}) {
        std::string element;
        StartLogic([&] {
            char out[vocab::FUNCTION_ELEMENT_SIZE];
            const int n = vocab::InsertFunctionElement({.code = FN_ROLL_DICE}, out, sizeof out);
            element.assign(out, static_cast<size_t>(std::max(n, 0)));
        });
        Post(0x80);   // the up cell of "How Many Dice?", twice
        Post(0x80);
        Post(ok ? 1 : 2);   // OK or Cancel
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(HexOf(element), ok ? HexOf("\xA5\x08\x03") : "") << (ok ? "OK" : "Cancel");
    }
}

TEST_F(Pickers, ToolPickerPagesAndChooses) {
    int chosen = -1;
    StartLogic([&] { chosen = vocab::ChooseTool(); });
    vocab::ToolList list;
    vocab::BuildToolList(&list);
    Post(0);   // Previous from the first page: the last page
    const int last = (list.count - 1) / vocab::TOOL_PAGE * vocab::TOOL_PAGE;
    EXPECT_EQ(ui::MenuItemCount(), list.count - last + 3);
    Tap(menu_test::KeyCentreX(1), menu_test::KeyCentreY(0));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen, list.codes[last + 1]);
    EXPECT_NE(Trace().find("picker page " + std::to_string(last)), std::string::npos);
}

}  // namespace

namespace {

class Preview : public menu_test::MenuFixture {
protected:
    // Black pixels of the preview's first and second text line below key 0x12.
    static int InkOfLine(int line, int below) {
        const int x0 = 4 + 2 * 88, y0 = 182 + (1 + below) * 91;
        return screen_probe::Count(x0 + 15, y0 + 8 + line * 14, 480, 12, screen_probe::C(ui::BLACK));
    }
};

TEST_F(Preview, TheMessageOrTheFallbackInTwoLines) {
    const int x0 = 4 + 2 * 88, y0 = 182 + 91;
    vocab::DrawKeyMessagePreview(0x12, "Hi \xA4\x3A", 0, "unused");
    EXPECT_EQ(screen_probe::Px(x0 + 480, y0 + 30), screen_probe::C(ui::WHITE));
    EXPECT_GT(InkOfLine(0, 0), 0);
    EXPECT_EQ(InkOfLine(1, 0), 0);
    vocab::DrawKeyMessagePreview(0x12, std::string(100, 'w').c_str(), 0, nullptr);
    EXPECT_GT(InkOfLine(1, 0), 0);
    // One key row lower with below set; an empty message shows the fallback.
    vocab::DrawKeyMessagePreview(0x12, "", 1, "fallback");
    EXPECT_GT(InkOfLine(0, 1), 0);
    EXPECT_EQ(InkOfLine(1, 1), 0);
}

// The lines of text a drawing shows on the screen.
std::vector<std::string> ShownLines(const std::function<void()>& draw) {
    std::vector<std::string> lines;
    plat::set_text_observer([](void* to, std::string_view shown) {
        static_cast<std::vector<std::string>*>(to)->emplace_back(shown);
    }, &lines);
    draw();
    plat::set_text_observer(nullptr, nullptr);
    return lines;
}

// The panel beside a key shows the message word-wrapped in as many lines as it holds; a longer
// message ends in "..." after its last whole word that fits.
TEST_F(Preview, ThePanelWrapsTheMessageAndEndsALongerOneInDots) {
    const int left = 185, top = 253, right = 790, bottom = 308;
    std::string words;
    for (int i = 0; i < 60; ++i) words += (i ? " word" : "word") + std::to_string(i);
    const struct {
        std::string message;
        std::vector<std::string> lines;   // empty: checked below
    } cases[] = {
        {"Hi \xA4\x3A", {}},
        {"", {"<EMPTY>"}},
        {words, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::vector<std::string> lines =
            ShownLines([&] { vocab::DrawMessagePreviewPanel(left, top, right, bottom, c.message.c_str()); });
        EXPECT_EQ(screen_probe::Px(right - 6, bottom - 6), screen_probe::C(ui::WHITE));
        ASSERT_FALSE(lines.empty());
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
        }
        if (c.message == words) {
            EXPECT_EQ(lines.size(), 3u) << "three lines of font 2 in the panel";
            const std::string& last = lines.back();
            ASSERT_GE(last.size(), 3u);
            EXPECT_EQ(last.substr(last.size() - 3), "...");
            // Whole words, in order, from the first.
            std::string joined;
            for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
            joined.resize(joined.size() - 3);
            EXPECT_EQ(words.compare(0, joined.size(), joined), 0) << joined;
            EXPECT_EQ(words[joined.size()], ' ');
        }
    }
    EXPECT_NE(Trace().find("menu preview 185 253 790 308 message preview"), std::string::npos);
}

}  // namespace

namespace {

// The key size menu, then a tap on a key of the chosen grid: its location byte; the 60 and
// 84 grids lie at the pitches of their key types.
TEST_F(Pickers, ActivateKeyGivesTheLocationOfTheTappedKey) {
    struct Case {
        int size_item;
        int x, y;
        int location;
    } cases[] = {
        {0, menu_test::KeyCentreX(8), menu_test::KeyCentreY(4), 0x48},
        {1, 9 * 79 + 5 + 30, 5 * 75 + 146 + 30, 0x59},
        {2, 11 * 66 + 5 + 25, 6 * 65 + 146 + 25, 0x6B},
        {2, 3 * 66 + 5 + 25, 0 * 65 + 146 + 25, 0x03},
    };
    for (const Case& c : cases) {
        int chosen = -1;
        StartLogic([&] { chosen = vocab::ChooseActivateKey(); });
        Post(c.size_item);
        Tap(c.x, c.y);
        ASSERT_TRUE(LogicDone()) << c.location;
        EXPECT_EQ(chosen, c.location);
    }
    int chosen = -1;
    StartLogic([&] { chosen = vocab::ChooseActivateKey(); });
    Post(3);   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen, 255);
}

}  // namespace

namespace {

// Builds the element of a code on the logic thread during the text entry, typing the keys
// into the text entry it opens.
class TypedElements : public menu_test::MenuFixture {
protected:
    std::string Build(uint8_t code, const std::string& typed, int size) {
        std::string element;
        StartLogic([&element, code, size] {
            frame::TextEntryActive = 1;
            std::vector<char> out(static_cast<size_t>(size) + 1, '#');
            const int n = vocab::InsertFunctionElement({.code = code}, out.data(), size);
            EXPECT_EQ(out[static_cast<size_t>(size)], '#') << "written past the buffer";
            element.assign(out.data(), static_cast<size_t>(n));
            frame::TextEntryActive = 0;
        });
        for (char c : typed) Type(static_cast<uint8_t>(c));
        EXPECT_TRUE(LogicDone());
        return element;
    }
};

TEST_F(TypedElements, IntellitoolsButtonNameBetweenItsCommands) {
    EXPECT_EQ(HexOf(Build(FN_INTELLITOOLS_BUTTON, "Go\r", vocab::FUNCTION_ELEMENT_SIZE)),
              HexOf("\xA4\x78\x1B" "F12.Go\xA4\x78\xA4\x78\x1B" "enter."));
    EXPECT_EQ(Build(FN_INTELLITOOLS_BUTTON, "\r", vocab::FUNCTION_ELEMENT_SIZE), "");
    EXPECT_EQ(Build(FN_INTELLITOOLS_BUTTON, "Go\x1B", vocab::FUNCTION_ELEMENT_SIZE), "");
    // The name is asked for no longer than the element buffer holds with the commands.
    const std::string long_name(300, 'n');
    const std::string whole = Build(FN_INTELLITOOLS_BUTTON, long_name + "\r", vocab::FUNCTION_ELEMENT_SIZE);
    EXPECT_EQ(whole.size(), static_cast<size_t>(vocab::FUNCTION_ELEMENT_SIZE - 1));
    EXPECT_EQ(whole.substr(whole.size() - 6), "enter.");
    EXPECT_EQ(Build(FN_INTELLITOOLS_BUTTON, long_name + "\r", 30).size(), 29u);
}

TEST_F(TypedElements, PhoneNumbersTypedWithoutAPhoneBook) {
    EXPECT_EQ(Build(FN_PHONE_DIAL_NUMBER, "5551234\r", vocab::FUNCTION_ELEMENT_SIZE), "\xA4\x8F(5551234)");
    EXPECT_EQ(Build(FN_PHONE_SEND_TEXT_MESSAGE, "12\r", vocab::FUNCTION_ELEMENT_SIZE), "\xA4\x91(12)");
    EXPECT_EQ(Build(FN_PHONE_DIAL_NUMBER, "\r", vocab::FUNCTION_ELEMENT_SIZE), "");
    // A number the parser would end early is not stored.
    EXPECT_EQ(Build(FN_PHONE_DIAL_NUMBER, "555)1\r", vocab::FUNCTION_ELEMENT_SIZE), "");
    // At most 40 characters are taken.
    EXPECT_EQ(Build(FN_PHONE_DIAL_NUMBER, std::string(50, '9') + "\r", vocab::FUNCTION_ELEMENT_SIZE),
              "\xA4\x8F(" + std::string(40, '9') + ")");
}

}  // namespace

// ---------------------------------------------------------------- the table's generator

namespace {

class MacroGenerator : public testing::Test {
protected:
    // Runs the generator on a data file's text; the exit status, and in *out the table it
    // wrote or the message it gave.
    int Run(const std::string& data, std::string* out) {
        const std::string in = folder_.file("macros.txt"), table = folder_.file("table.cpp"),
                          err = folder_.file("err.txt");
        std::ofstream(in) << data;
        std::remove(table.c_str());
        const std::string command =
            std::string("'") + TOLVERN_GEN_MACROS + "' '" + in + "' '" + table + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        std::ifstream result(status == 0 ? table : err);
        std::stringstream text;
        text << result.rdbuf();
        *out = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // 39 good rows after the given first row.
    static std::string Rows(const std::string& first) {
        std::string s = "# comment\n\n" + first + "\n";
        for (int i = 1; i < 39; ++i) s += "k" + std::to_string(i) + " | \\ek" + std::to_string(i) + ". | 2720 | 2721\n";
        return s;
    }
    test_support::TempFolder folder_{"gen_macros"};
};

TEST_F(MacroGenerator, TheDataFileMakesTheTable) {
    std::ifstream data(TOLVERN_OUTPUT_MACROS_DATA);
    std::stringstream text;
    text << data.rdbuf();
    std::string table;
    ASSERT_EQ(Run(text.str(), &table), 0) << table;
    // The escape character in octal, so that a following letter cannot join it.
    EXPECT_NE(table.find("{\"end\", \"\\033end.\", 2731, 2731},"), std::string::npos) << table;
    EXPECT_NE(table.find("{\"left arrow\", \"\\033left arrow.\", 2759, 2724},"), std::string::npos);
}

TEST_F(MacroGenerator, BadRowsStopTheBuildWithTheirLine) {
    const std::string forty(40, 'x');
    struct Case {
        const char* what;
        std::string data;
        std::string message;
    } cases[] = {
        {"three fields", Rows("a | \\ea. | 2720"), ":3: error: a row has four fields"},
        {"a command that is not the name", Rows("a | \\eb. | 2720 | 2720"), ":3: error: the command is"},
        {"no escape", Rows("a | a. | 2720 | 2720"), ":3: error: the command is"},
        {"a name too long", Rows(forty + " | \\e" + forty + ". | 2720 | 2720"), ":3: error: a name has 1 to 39"},
        {"an id out of range", Rows("a | \\ea. | 2800 | 2720"), ":3: error: prompt id \"2800\""},
        {"an id that is no number", Rows("a | \\ea. | 2720 | x"), ":3: error: prompt id \"x\""},
        {"a row too many", Rows("a | \\ea. | 2720 | 2720") + "b | \\eb. | 2720 | 2720\n", "not 39"},
        {"a row too few", "a | \\ea. | 2720 | 2720\n", "holds 1 rows, not 39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(Run(c.data, &out), 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

}  // namespace

namespace {

// The element goes into the current editor during the text entry only (as the editor shows
// stored messages: the function's name between its marks).
TEST_F(Pickers, TheElementGoesIntoTheEditorDuringTextEntryOnly) {
    ui::EditorsCreate();
    ui::edState.crntedit = ui::edState.workspace;
    std::string before, during, after;
    StartLogic([&] {
        auto text = [] { return std::string(ui::edState.crntedit->m_pText, static_cast<size_t>(ui::edState.crntedit->m_iTextLen)); };
        char out[vocab::FUNCTION_ELEMENT_SIZE];
        before = text();
        vocab::InsertFunctionElement({.code = FN_CLEAR_DISPLAY}, out, sizeof out);
        after = text();
        frame::TextEntryActive = 1;
        vocab::InsertFunctionElement({.code = FN_CLEAR_DISPLAY}, out, sizeof out);
        during = text();
        frame::TextEntryActive = 0;
    });
    ASSERT_TRUE(LogicDone());
    ui::EditorsFree();
    EXPECT_EQ(after, before);
    EXPECT_EQ(during, before + "\xAB" "CLEAR-DISPLAY\xBB");
}

// In help mode a function key opens the help on its function and the picker stays.
TEST_F(Pickers, HelpModeOpensTheHelpInsteadOfChoosing) {
    vocab::storeFlags.bToolHelpMode = 1;
    int chosen = -1;
    StartLogic([&] { chosen = vocab::ChooseTool(); });
    vocab::ToolList list;
    vocab::BuildToolList(&list);
    Post(3 + 5);   // the sixth function key
    EXPECT_FALSE(LogicDone());
    char opened[64];
    snprintf(opened, sizeof opened, "help open T \"{T%03d\" no file", list.codes[5]);
    EXPECT_NE(Trace().find(opened), std::string::npos) << Trace();
    Post(0);   // the test's card has no help files: OK on "No Help available"
    EXPECT_FALSE(LogicDone());
    vocab::storeFlags.bToolHelpMode = 0;
    Post(2);   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen, 0);
}

}  // namespace
