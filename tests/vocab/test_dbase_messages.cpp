// What the record database tells the user, on a running program: every message (a corrupt
// memory image, a full database, refused and unsaved files) in the program's own message box,
// the platform's box only while the program's cannot run, the erase-contacts question answered
// both ways, and the saving panel.
#include <functional>
#include <optional>
#include <string>

#include "comm/phone.h"
#include "vocab/page.h"
#include "vocab_test_util.h"

#include "ui/menu_test_util.h"

using namespace vocab;

namespace {

constexpr const char* kSeqFile1 = "\\Storage Card\\VOC\\SEQUICON.1";

// The screen texts the messages use, in the current screen language.
std::string Text(int id) { return ui::TXT[id] ? ui::TXT[id] : ""; }
std::string FileText(int id, const char* name) {
    char text[300];
    snprintf(text, sizeof text, Text(id).c_str(), name);
    return text;
}

// The program's box leaves "msgbox "TEXT" answer N" in the trace, the platform's box
// "msgbox "CAPTION" "TEXT" answer N".
std::string ProgramBox(const std::string& text, int answer) {
    return "msgbox \"" + text + "\" answer " + std::to_string(answer);
}
std::string PlatformBox(const std::string& text) { return "msgbox \"Database Error!\" \"" + text + "\" answer 1"; }

struct DbMessages : menu_test::MenuFixture {
    void BeforeDisplay() override {
        MenuFixture::BeforeDisplay();
        root_.add_folder("Storage Card/VOC");
    }
    void SetUp() override {
        MenuFixture::SetUp();
        vocab::DbMessageSink = nullptr;
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        SetDbSubdir(nullptr);
        AltDbRelease();
        DbInitMemory(1);
        for (auto& f : DbDirty) f = false;
        comm::bPhoneBookExists = 0;
    }
    void TearDown() override {
        comm::bPhoneBookExists = 0;
        AltDbRelease();
        DbInitMemory(0);
        MenuFixture::TearDown();
    }

    // Runs body on the logic thread with an answer queued for the one box it should show, and
    // expects it to end without any other input and the answer to be taken.
    void RunAnswering(int answer, const std::function<void()>& body) {
        plat::msgbox_script_answer(answer);
        StartLogic(body);
        ASSERT_TRUE(LogicDone()) << "the box did not take its answer";
        int left = 0;
        EXPECT_FALSE(plat::msgbox_take_script_answer(&left)) << "no box took the answer";
    }
    // The trace lines since the last call.
    std::string NewTrace() {
        const std::string all = Trace();
        const std::string out = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return out;
    }
    size_t seen_ = 0;
};

bool Has(const std::string& trace, const std::string& line) { return trace.find(line) != std::string::npos; }

TEST_F(DbMessages, EveryMessageIsShownInTheProgramsBox) {
    const struct {
        const char* what;
        std::function<void()> prepare;   // on the test thread
        std::function<void()> act;       // on the logic thread: shows the message
        std::function<std::string()> text;
    } cases[] = {
        {"corrupt memory",
         [] {
             ASSERT_EQ(vtest::Put(SEQ_AREA, {1}, "one"), DB_OK);
             dbMem.SeqAreaStart[2] += 1;   // the group's length no longer fits its record
         },
         [] { EXPECT_EQ(DbCheck(), 0); }, [] { return Text(263); }},
        {"database full", [] { vtest::FillMainBlock(5); },
         [] { EXPECT_FALSE(CreatePageHeader(4, 1, "Four", nullptr)); }, [] { return Text(648); }},
        {"old file", [] { ASSERT_TRUE(plat::write_file_atomic(kSeqFile1, std::string("XY1\x80\x01", 5))); },
         [] { EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), -1); },
         [] { return std::string("Old database! Load aborted! Call ZYN Service!"); }},
        {"damaged file", [] { ASSERT_TRUE(plat::write_file_atomic(kSeqFile1, "DB1\x80\x01zz")); },
         [] { EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), -1); }, [] { return FileText(2185, "SEQUICON.1"); }},
        {"unsaved file",
         [] {
             ASSERT_TRUE(plat::write_file_atomic(kSeqFile1, "DB1"));
             ASSERT_TRUE(plat::set_attributes(kSeqFile1, plat::kAttrReadOnly));
             ASSERT_EQ(vtest::Put(SEQ_AREA, {1}, "one"), DB_OK);
         },
         [] { EXPECT_EQ(SaveAllData(0, 0, 0, 0), 0); }, [] { return Text(2187); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DbInitMemory(0);
        plat::set_attributes(kSeqFile1, plat::kAttrNormal);
        plat::delete_file(kSeqFile1);
        c.prepare();
        NewTrace();
        const std::vector<uint16_t> before = menu_test::Snapshot();
        static const std::function<void()>* act;
        act = &c.act;
        RunAnswering(plat::IDOK, [] { (*act)(); });
        const std::string trace = NewTrace();
        EXPECT_TRUE(Has(trace, ProgramBox(c.text(), ui::MB_ANSWER_OK))) << trace;
        EXPECT_FALSE(Has(trace, "\"Database Error!\"")) << trace;
        EXPECT_EQ(menu_test::FirstDifference(before, menu_test::Snapshot()), "") << "the box is gone";
    }
    plat::set_attributes(kSeqFile1, plat::kAttrNormal);
    DbInitMemory(0);
}

// Before the logic thread is up (and while the program is halted) the program's box cannot
// run: the platform's box tells the user instead.
TEST_F(DbMessages, WhileTheProgramIsHaltedThePlatformsBoxTellsTheUser) {
    ASSERT_TRUE(plat::write_file_atomic(kSeqFile1, "XY1"));
    frame::bHalted = 1;
    NewTrace();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), -1);
    testing::internal::GetCapturedStderr();
    frame::bHalted = 0;
    const std::string trace = NewTrace();
    EXPECT_TRUE(Has(trace, PlatformBox("Old database! Load aborted! Call ZYN Service!"))) << trace;
    EXPECT_FALSE(Has(trace, "Too early for message_box")) << trace;
}

TEST_F(DbMessages, TheEraseContactsQuestionIsAnsweredBothWays) {
    const struct {
        int answer;
        bool cleared;
    } cases[] = {{plat::IDYES, true}, {plat::IDNO, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        comm::bPhoneBookExists = 1;
        NewTrace();
        RunAnswering(c.answer, [] { EraseVocabulary(1, 0); });
        const std::string trace = NewTrace();
        EXPECT_TRUE(Has(trace, ProgramBox(Text(1733), c.cleared ? ui::MB_ANSWER_YES : ui::MB_ANSWER_NO))) << trace;
        EXPECT_EQ(Has(trace, "phone book cleared"), c.cleared) << trace;
    }
    // Without a phone book nothing is asked.
    comm::bPhoneBookExists = 0;
    NewTrace();
    StartLogic([] { EraseVocabulary(1, 0); });
    ASSERT_TRUE(LogicDone());
    EXPECT_FALSE(Has(NewTrace(), "msgbox"));
}

// A save with its panel shows "SAVING CHANGES - PLEASE WAIT..." while something is written,
// and opens none of its own under a panel that is already up.
TEST_F(DbMessages, SavingShowsItsPanelWhileFilesAreWritten) {
    const std::string open = "progress open \"" + Text(133) + "\" cancel 0 mode 0";
    const struct {
        const char* what;
        bool dirty, outer_panel, panel;
    } cases[] = {
        {"changes", true, false, true},
        {"nothing changed", false, false, false},
        {"changes under a panel", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& f : DbDirty) f = false;
        DbDirty[DIRTY_SEQ] = c.dirty;
        NewTrace();
        const std::vector<uint16_t> before = menu_test::Snapshot();
        static bool outer;
        static int saved;
        outer = c.outer_panel;
        StartLogic([] {
            std::optional<ui::ProgressBox> panel;
            if (outer) panel.emplace("Outer", 0, ui::ProgressBox::MODE_MESSAGE);
            saved = SaveAllData(0, 1, 0, 0);
        });
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(saved, 1);
        const std::string trace = NewTrace();
        EXPECT_EQ(Has(trace, open), c.panel) << trace;
        if (c.panel) {
            EXPECT_LT(trace.find(open), trace.find("progress close")) << trace;
        }
        EXPECT_FALSE(DbDirty[DIRTY_SEQ]);
        EXPECT_EQ(menu_test::FirstDifference(before, menu_test::Snapshot()), "") << "the panel is gone";
    }
}

}  // namespace
