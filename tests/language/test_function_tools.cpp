// The tools lock files (language/function_tools.cpp): which codes a definition file locks and
// which text goes with them, in both modes, with missing, empty, damaged and oversized files.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/Settings.h"
#include "language/function.h"
#include "platform/trace.h"
#include "support/device_root.h"

namespace {

using namespace language;

// Fixture for the tools lock. Each test writes definition and text files under a test device root,
// calls ReloadTools, and reads the result back through IsToolsLocked and ToolsLockText. The loaded
// lock outlives a call, so a changed file or setting shows only after another reload.
class ToolsLock : public testing::Test {
protected:
    void SetUp() override { root_.add_folder("Storage Card/VOC/Default"); }
    void TearDown() override {
        // The setting goes back before the reload because ReloadTools picks its file pair by it: 0
        // reads Tools.def and Tools.txt, 1 reads the NoSeqTools pair.
        frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);
        ReloadTools();
    }
    // An empty optional leaves the file absent, while an empty string writes a file of no bytes.
    // The loader treats the two differently.
    void Put(const char* name, const std::optional<std::string>& bytes) {
        if (bytes) root_.write(std::string("Storage Card/VOC/Default/") + name, *bytes);
    }
    // The codes 1 to 255 the lock refuses, as a list "12 22 ".
    static std::string Locked() {
        std::string out;
        // The loop also asks for 0 and 256, just outside the valid codes, so a lock on either
        // would spoil the list. Ascending order hides file order and duplicates: bytes 16 0C 16 F9
        // give "12 22 249 ".
        for (int code = 0; code <= 256; ++code)
            if (IsToolsLocked(code)) out += std::to_string(code) + " ";
        return out;
    }
    test_support::DeviceRoot root_{"tools"};
};

TEST_F(ToolsLock, TheFilesOfTheModeGiveTheCodesAndText) {
    const std::nullopt_t none = std::nullopt;
    struct Case {
        const char* what;
        int no_sequicon;
        std::optional<std::string> def, txt, noseq_def, noseq_txt;
        const char* locked;
        const char* text;   // null: none
    } cases[] = {
        {"one code, its text without the line ends", 0, "\x0C", "Locked\r\n\r\n", none, none, "12 ", "Locked"},
        {"codes in any order, duplicates", 0, std::string("\x16\x0C\x16\xF9", 4), "No", none, none, "12 22 249 ", "No"},
        {"line ends inside the text stay", 0, "\x0C", "Two\r\nlines\n\r\n", none, none, "12 ", "Two\r\nlines"},
        {"a text of line ends only is empty", 0, "\x0C", "\r\n", none, none, "12 ", ""},
        {"no text file: codes without a text", 0, "\x0C", none, none, none, "12 ", nullptr},
        {"an empty definition locks nothing", 0, "", "Locked", none, none, "", "Locked"},
        {"no definition: nothing, the text not read", 0, none, "Locked", none, none, "", nullptr},
        {"a NUL byte names no code", 0, std::string("\x00\x0C", 2), "x", none, none, "12 ", "x"},
        {"the text ends at a NUL", 0, "\x0C", std::string("ab\0cd", 5), none, none, "12 ", "ab"},
        {"no icon sequences: only the NoSeq pair", 1, "\x0C", "Tools", "\x16", "NoSeq\r\n", "22 ", "NoSeq"},
        {"no icon sequences without its files", 1, "\x0C", "Tools", none, none, "", nullptr},
        {"icon sequences ignore the NoSeq pair", 0, none, none, "\x16", "NoSeq", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for each case keeps a file of an earlier row from standing in for one this
        // row leaves out.
        test_support::DeviceRoot fresh{"tools-case"};
        fresh.add_folder("Storage Card/VOC/Default");
        auto put = [&](const char* name, const std::optional<std::string>& bytes) {
            if (bytes) fresh.write(std::string("Storage Card/VOC/Default/") + name, *bytes);
        };
        put("Tools.def", c.def);
        put("Tools.txt", c.txt);
        put("NoSeqTools.def", c.noseq_def);
        put("NoSeqTools.txt", c.noseq_txt);
        frame::GlobalSettingSet(frame::Globals.NoSequicon, c.no_sequicon, 0);
        ReloadTools();
        EXPECT_EQ(Locked(), c.locked);
        // A null text (none loaded) and an empty one (only line ends in the file) are different
        // results, so null needs its own check.
        if (c.text)
            EXPECT_STREQ(ToolsLockText(), c.text);
        else
            EXPECT_EQ(ToolsLockText(), nullptr);
    }
}

// A reload drops what the last load found; a definition file larger than the bound locks
// nothing and says why in the trace.
TEST_F(ToolsLock, AReloadStartsAfreshAndAnOversizedFileLocksNothing) {
    Put("Tools.def", std::string("\x0C"));
    Put("Tools.txt", std::string("Locked"));
    ReloadTools();
    ASSERT_TRUE(IsToolsLocked(12));
    // Only the definition goes. Tools.txt is still there, yet the text must become null, since it
    // is read only along with a definition.
    std::remove(root_.file("Storage Card/VOC/Default/Tools.def").c_str());
    ReloadTools();
    EXPECT_FALSE(IsToolsLocked(12));
    EXPECT_EQ(ToolsLockText(), nullptr);

    Put("Tools.def", std::string(TOOLS_FILE_LIMIT, '\x0C'));
    ReloadTools();
    EXPECT_TRUE(IsToolsLocked(12)) << "a file of exactly the bound is read";

    // One byte past the bound refuses the whole file instead of reading its first 65536 bytes,
    // which would still lock code 12.
    Put("Tools.def", std::string(TOOLS_FILE_LIMIT + 1, '\x0C'));
    plat::trace_open(root_.file("trace.txt"));
    ReloadTools();
    plat::trace_close();
    EXPECT_FALSE(IsToolsLocked(12));
    EXPECT_EQ(ToolsLockText(), nullptr);
    EXPECT_NE(root_.read("trace.txt").find("refused tools file \"\\\\Storage Card\\\\Voc\\\\Default\\\\Tools.def\" too large: 65537 bytes, limit 65536"),
              std::string::npos)
        << root_.read("trace.txt");
}

}  // namespace
