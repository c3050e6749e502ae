// The screen-text generator (tools/gen_texts.cpp) run on small data files: what it makes of
// good input and how it refuses bad input (a clear message with the file and line, no output
// file touched).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/gen_texts_paths.h"

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A block of five texts, every column the same.
std::string Block(int id, const std::string& text) {
    std::string b = std::to_string(id) + "\n";
    // The text goes in unescaped, so a caller writes backslashes and quotes the way the data file
    // spells them.
    for (const char* tag : {"en", "de", "fr", "es", "es2"}) b += std::string(tag) + ": \"" + text + "\"\n";
    return b;
}

// A complete function file: every code named "UNKNOWN" unless the caller gives its own blocks.
std::string AllFunctions(const std::string& extra = "", int skip = -1) {
    std::string s = "# functions\n" + extra;
    // A filler block is left out when extra already has that code on a line of its own, either
    // between two newlines or at the very start, which the rfind at position 0 tests. Whole lines
    // are compared, so a block for 51 does not hide code 1. The skip argument leaves a hole in the
    // range 0 to 250.
    for (int code = 0; code < 251; ++code)
        if (code != skip && extra.find("\n" + std::to_string(code) + "\n") == std::string::npos &&
            extra.rfind(std::to_string(code) + "\n", 0) != 0)
            s += Block(code, "UNKNOWN");
    return s;
}

// GoogleTest builds a new fixture object for each test, so dir_ and messages_ are not shared
// between tests. Within one test the folder stays the same from run to run, and files written for
// one case are still there for the next.
class GenTexts : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& content) { dir_.write(name, content); }

    // Runs the generator on prompts.txt and functions.txt of the test folder; returns the exit
    // status and keeps what it wrote on stderr.
    int Run() {
        // The two inputs come first, then the three outputs, in the order the generator takes
        // them. Single quotes keep a path with spaces in one argument. popen hands back stdout
        // alone, so 2>&1 is needed to get the error messages into the pipe.
        const std::string cmd = std::string("'") + TOLVERN_GEN_TEXTS + "' '" + dir_.file("prompts.txt") +
                                "' '" + dir_.file("functions.txt") + "' '" + Output().string() + "' '" +
                                Header().string() + "' '" + PromptHeader().string() + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        // -1 matches neither the 0 nor the 1 the tests expect, so a command that could not be
        // started fails the test.
        if (p == nullptr) return -1;
        messages_.clear();
        // A message longer than the buffer arrives in pieces, and appending joins them again.
        // Reading to the end before pclose keeps the generator from blocking on a full pipe.
        char buf[512];
        while (fgets(buf, sizeof buf, p) != nullptr) messages_ += buf;
        const int status = pclose(p);
        // pclose gives a wait status, not the exit code itself. An end by signal becomes -1, so a
        // crash cannot pass for a refusal with status 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // These three names are repeated as plain strings where the tests read or plant the files, so
    // a change here must be made there too.
    fs::path Output() const { return dir_.path() / "master_texts.cpp"; }
    fs::path Header() const { return dir_.path() / "function_codes.h"; }
    fs::path PromptHeader() const { return dir_.path() / "prompts.h"; }

    std::string ReadOutput() const { return dir_.read("master_texts.cpp"); }

    test_support::TempFolder dir_{"gen-texts"};
    std::string messages_;
};

TEST_F(GenTexts, WritesLatin1TablesWithEveryRow) {
    // The e of the first text is written \x65 because a C++ hex escape takes every hex digit that
    // follows, and a plain e would join \x9F. The ids are out of order on purpose of the lookup by
    // row. Prompt 1655 has one %s in English and three in German, which its args: line permits.
    Write("prompts.txt", "# texts\n\n" + Block(7, "Gr\xC3\xBC\xC3\x9F\x65 %s\\n\\\"x\\\" \\x18") +
                             "2999\nid: PROMPT_LAST\nen: \"last\"\nde: \"letzte\"\nfr: \"dernier\"\nes: \"\xC3\xBAltimo\"\nes2: \"\xC3\xBAltimo\"\n"
                             "1655\nargs: per-language\nen: \"%s\"\nde: \"%s %s %s\"\nfr: \"%s %s\"\nes: \"%s\"\nes2: \"%s\"\n");
    // Code 2 stands at the start of extra and code 51 after a newline, so both tests in
    // AllFunctions are used. Code 51 has an empty name in every column, which is accepted together
    // with an id, and its id: and attr: lines carry extra blanks.
    Write("functions.txt",
          AllFunctions("2\nid: FN_DICTIONARY_MENU\nattr: system-locked\nen: \"DIC-TIONARY-MENU\"\n"
                       "de: \"MEN\xC3\x9C-AUS-SPRACHE\"\nfr: \"a\"\nes: \"b\"\nes2: \"c\"\n"
                       "51\nen: \"\"\nde: \"\"\nfr: \"\"\nes: \"\"\nes2: \"\"\nid:  FN_CURSOR_UP  \n"
                       "attr:  keeps-text-unit   system-locked \n"));
    ASSERT_EQ(Run(), 0) << messages_;
    const std::string out = ReadOutput();
    // Bytes outside plain ASCII come out as three-digit octal escapes of their Latin-1 value:
    // U+00FC is 252, written \374, and the newline is \012. An octal escape ends after three
    // digits, so the e after \337 stays a letter.
    EXPECT_NE(out.find("/* 7 */ {\"Gr\\374\\337e %s\\012\\\"x\\\" \\030\", "), std::string::npos);
    EXPECT_NE(out.find("/* 2999 */ {\"last\", \"letzte\", \"dernier\", \"\\372ltimo\", \"\\372ltimo\", nullptr},"),
              std::string::npos);
    // No prompt 0 was given and function code 0 is UNKNOWN, so this empty row shows that the
    // prompt table fills its gaps.
    EXPECT_NE(out.find("/* 0 */ {\"\", \"\", \"\", \"\", \"\", nullptr},"), std::string::npos);
    EXPECT_NE(out.find("/* 2 */ {\"DIC-TIONARY-MENU\", \"MEN\\334-AUS-SPRACHE\", "), std::string::npos);
    EXPECT_NE(out.find("/* 250 */ {\"UNKNOWN\", "), std::string::npos);
    EXPECT_NE(out.find("/* 51 */ {\"\", \"\", \"\", \"\", \"\", nullptr},"), std::string::npos);
    // 3300 is the first id refused as out of range, so no row may carry it.
    EXPECT_EQ(out.find("/* 3300 */"), std::string::npos);
    EXPECT_FALSE(fs::exists(Output().string() + ".tmp"));
    // One constant per named code, the UNKNOWN codes without one.
    const std::string header = dir_.read("function_codes.h");
    // One search string covers both constants, so it also checks that they follow each other
    // directly, in code order, with the English name as comment.
    EXPECT_NE(header.find("#pragma once\n#include <cstdint>\n\n"
                          "inline constexpr uint8_t FN_DICTIONARY_MENU = 2;  // \"DIC-TIONARY-MENU\"\n"
                          "inline constexpr uint8_t FN_CURSOR_UP = 51;  // \"\"\n"),
              std::string::npos)
        << header;
    EXPECT_EQ(header.find("UNKNOWN"), std::string::npos) << header;
    EXPECT_FALSE(fs::exists(Header().string() + ".tmp"));
    // Each attribute lists its codes in order, with its lookup; an attribute no code has lists
    // none.
    EXPECT_NE(header.find("inline constexpr uint8_t SystemLockCodes[2] = {\n    2, 51,\n};\n"
                          "constexpr bool IsSystemLockCode(int code) {"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("inline constexpr uint8_t TextUnitKeepCodes[1] = {\n    51,\n};\n"), std::string::npos)
        << header;
    // No block sets the attribute behind this lookup. Its condition is then false for every code
    // from 0 up.
    EXPECT_NE(header.find("constexpr bool ShowsArgumentBytes(int code) {\n    return code < 0;\n}"), std::string::npos)
        << header;
    // One constant per named prompt, in namespace ui, and the list of them.
    const std::string prompts = dir_.read("prompts.h");
    // Prompts 7 and 1655 have no id: line. They are accepted but get no constant, and the list
    // below counts one entry.
    EXPECT_NE(prompts.find("namespace ui {\n\ninline constexpr int PROMPT_LAST"
                           " = 2999;  // \"last\"\n"),
              std::string::npos)
        << prompts;
    EXPECT_NE(prompts.find("inline constexpr int NamedPromptIds[1] = {\n    2999,\n};"), std::string::npos) << prompts;
    EXPECT_FALSE(fs::exists(PromptHeader().string() + ".tmp"));
}

TEST_F(GenTexts, RefusesBadPromptData) {
    struct Case {
        const char* what;
        std::string prompts;
        std::string message;  // expected on stderr, after the file name
    };
    const std::string ok = Block(5, "fine");
    // A fault in a text is reported at that text's line, but a missing language at the block's id
    // line, whether the next block or the end of the file reveals it. Placeholders are compared in
    // order, so "%d of %s" and "%s von %d" differ, while %% does not count: "%d%%" is listed as
    // (%d).
    const Case cases[] = {
        {"a character outside Latin-1", ok + "9\nen: \"x\"\nde: \"x\"\nfr: \"c\xC5\x93ur\"\nes: \"x\"\nes2: \"x\"\n",
         "prompts.txt:10: error: character U+0153 is not in Latin-1"},
        {"invalid UTF-8", ok + "9\nen: \"x\"\nde: \"\xC3(\"\nfr: \"x\"\nes: \"x\"\nes2: \"x\"\n",
         "prompts.txt:9: error: invalid UTF-8"},
        {"a block missing a language", ok + "9\nen: \"x\"\nde: \"x\"\nfr: \"x\"\nes: \"x\"\n" + Block(10, "y"),
         "prompts.txt:7: error: id 9 has no es2: text"},
        {"a missing language at the end of the file", ok + "9\nen: \"x\"\nde: \"x\"\nes: \"x\"\nes2: \"x\"\n",
         "prompts.txt:7: error: id 9 has no fr: text"},
        {"a duplicate id", ok + Block(5, "again"), "prompts.txt:7: error: id 5 listed twice (first at line 1)"},
        {"an id out of range", ok + Block(3300, "x"), "prompts.txt:7: error: prompt id 3300 out of range"},
        {"placeholders that differ", ok + "9\nen: \"%d of %s\"\nde: \"%s von %d\"\nfr: \"x\"\nes: \"x\"\nes2: \"x\"\n",
         "prompts.txt:9: error: placeholders of de: (%s %d) differ from en: (%d %s)"},
        {"a placeholder missing", ok + "9\nen: \"%d%%\"\nde: \"%d%%\"\nfr: \"%%\"\nes: \"%d%%\"\nes2: \"%d%%\"\n",
         "prompts.txt:10: error: placeholders of fr: (none) differ from en: (%d)"},
        {"%n", ok + Block(9, "count%n"), "prompts.txt:8: error: placeholder %n is not allowed"},
        {"an empty text", ok + "9\nen: \"x\"\nde: \"x\"\nfr: \"x\"\nes: \"\"\nes2: \"x\"\n",
         "prompts.txt:11: error: empty es: text"},
        {"an unknown escape", ok + Block(9, "a\\qb"), "prompts.txt:8: error: unknown escape \\q"},
        {"a NUL byte escape", ok + Block(9, "a\\x00b"), "prompts.txt:8: error: \\x00 would end the text"},
        {"a missing closing quote", ok + "9\nen: \"open\n", "prompts.txt:8: error: missing closing quote"},
        {"a text without quotes", ok + "9\nen: bare\n", "prompts.txt:8: error: text must be in double quotes"},
        {"a tag outside a block", "en: \"x\"\n", "prompts.txt:1: error: \"en:\" outside a block"},
        {"an unknown tag", ok + "9\nit: \"x\"\n", "prompts.txt:8: error: unknown tag \"it:\""},
        {"a language given twice", ok + "9\nen: \"x\"\nen: \"y\"\n", "prompts.txt:9: error: second en: text for id 9"},
        {"a function id for a prompt", ok + "9\nid: FN_X\n",
         "prompts.txt:8: error: id \"FN_X\" is not PROMPT_ followed by capital letters"},
        {"a prompt id of the wrong form", ok + "9\nid: PROMPT_x\n", "prompts.txt:8: error: id \"PROMPT_x\" is not PROMPT_"},
        {"a prompt id given twice", "5\nid: PROMPT_FINE\n" + Block(5, "fine").substr(2) + "9\nid: PROMPT_FINE\n",
         "prompts.txt:9: error: id PROMPT_FINE given twice (first at line 2)"},
        {"two ids for one prompt", ok + "9\nid: PROMPT_A\nid: PROMPT_B\n", "prompts.txt:9: error: second id: line for prompt 9"},
        {"an attr: line for a prompt", ok + "9\nattr: system-locked\n",
         "prompts.txt:8: error: attr: lines belong to the function file only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("prompts.txt", c.prompts);
        // The function file is complete and valid, so the refusal must come from the prompts.
        Write("functions.txt", AllFunctions());
        // Planted outputs make a write visible: if a refused run replaced or emptied one of them,
        // the comparisons below would fail.
        Write("master_texts.cpp", "previous output");
        Write("function_codes.h", "previous header");
        Write("prompts.h", "previous prompt header");
        EXPECT_EQ(Run(), 1);
        EXPECT_NE(messages_.find(c.message), std::string::npos) << messages_;
        EXPECT_EQ(ReadOutput(), "previous output");
        EXPECT_EQ(dir_.read("function_codes.h"), "previous header");
        EXPECT_EQ(dir_.read("prompts.h"), "previous prompt header");
    }
}

TEST_F(GenTexts, RefusesBadFunctionData) {
    struct Case {
        const char* what;
        std::string functions;
        std::string message;
    };
    // A block with an id: line (none when id is null).
    auto named = [](int code, const char* id, const std::string& name) {
        // The id: line goes in right after the code, as the block's second line, which makes the
        // block seven lines long. Since id is pasted in as it is, a caller can add further lines
        // through it: "FN_GOTO_HOME\nattr: ..." puts an attr: line third.
        const std::string block = Block(code, name);
        const size_t first = block.find('\n') + 1;
        return id ? block.substr(0, first) + "id: " + id + "\n" + block.substr(first) : block;
    };
    const std::string home = named(133, "FN_GOTO_HOME", "GOTO-HOME");   // lines 2 to 8
    // A missing code or one out of range is matched without a line number. An empty name still
    // counts as a name and needs an id; only UNKNOWN goes without one, and must.
    const Case cases[] = {
        {"a missing function code", AllFunctions("", 164), "error: function code 164 is missing"},
        {"a code out of range", AllFunctions() + Block(251, "X"), "error: function code 251 out of range"},
        {"a name empty in some columns only",
         AllFunctions("51\nen: \"\"\nde: \"\"\nfr: \"LEFT\"\nes: \"\"\nes2: \"\"\n"),
         "functions.txt:3: error: empty en: name"},
        {"a named code without an id", AllFunctions(home + named(76, nullptr, "SWITCH-USER-AREA")),
         "functions.txt:9: error: function code 76 has a name but no id: line"},
        {"an empty name without an id", AllFunctions(home + named(52, nullptr, "")),
         "functions.txt:9: error: function code 52 has a name but no id: line"},
        {"an id given twice",
         AllFunctions(home + named(76, "FN_SWITCH_USER_AREA", "SWITCH-USER-AREA") +
                      named(100, "FN_SWITCH_USER_AREA", "SWITCH-USER-AREA")),
         "functions.txt:17: error: id FN_SWITCH_USER_AREA given twice (first at line 10)"},
        {"two ids in one block", AllFunctions(named(133, "FN_GOTO_HOME\nid: FN_HOME", "GOTO-HOME")),
         "functions.txt:4: error: second id: line for code 133"},
        {"an id on an UNKNOWN code", AllFunctions(home + named(13, "FN_RETURN", "UNKNOWN")),
         "functions.txt:10: error: function code 13 is UNKNOWN and takes no id: line"},
        {"an unknown attribute", AllFunctions(named(133, "FN_GOTO_HOME\nattr: system-locked locked", "GOTO-HOME")),
         "functions.txt:4: error: unknown attribute \"locked\""},
        {"an attribute given twice",
         AllFunctions(named(133, "FN_GOTO_HOME\nattr: keeps-text-unit keeps-text-unit", "GOTO-HOME")),
         "functions.txt:4: error: attribute keeps-text-unit given twice"},
        {"an empty attr: line", AllFunctions(named(133, "FN_GOTO_HOME\nattr:  ", "GOTO-HOME")),
         "functions.txt:4: error: attr: line without an attribute"},
        {"two attr: lines", AllFunctions(named(133, "FN_GOTO_HOME\nattr: system-locked\nattr: not-a-function", "GOTO-HOME")),
         "functions.txt:5: error: second attr: line for code 133"},
    };
    // Ids that are not FN_ followed by capital letters and digits joined by single "_".
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Each string breaks the form in one place, such as a missing prefix, a hyphen, small letters,
    // or a doubled or trailing "_". The message must quote the id exactly as written, even when it
    // is empty or has quotes of its own.
    for (const char* bad : {"", "GOTO_HOME", "FN_", "FN_GOTO-HOME", "FN_goto_home", "FN_GOTO__HOME", "FN_GOTO_HOME_",
                            "FN__HOME", "FN_GOTO HOME", "\"FN_GOTO_HOME\""})
        all.push_back({bad, AllFunctions(home + named(160, bad, "HOME")),
                       std::string("functions.txt:10: error: id \"") + bad + "\" is not FN_ followed by"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        Write("prompts.txt", Block(1, "x"));
        Write("functions.txt", c.functions);
        EXPECT_EQ(Run(), 1);
        EXPECT_NE(messages_.find(c.message), std::string::npos) << messages_;
        // Nothing is planted here, unlike in the prompt test, so this checks that a refused run
        // creates no output. The cases share one folder and nothing is deleted between them, so a
        // file left by one would fail the later ones too.
        EXPECT_FALSE(fs::exists(Output()));
        EXPECT_FALSE(fs::exists(Header()));
        EXPECT_FALSE(fs::exists(PromptHeader()));
    }
}

TEST_F(GenTexts, ReportsAMissingInputFile) {
    // prompts.txt is deliberately not written. The function file is valid, which leaves the
    // missing file as the one reason to refuse, and the message names it without a line number.
    Write("functions.txt", AllFunctions());
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(messages_.find("prompts.txt: error: cannot open"), std::string::npos) << messages_;
}

}  // namespace
