// The key clipboard (language/keyclip.cpp): copy, cut, paste and undo of icon sequences, keys
// with contents of their own and page keys with their recordings; pastes that cannot be stored
// keep the target; the dynamic-activity link of a cut sequence; the Undo item's rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "function_test_util.h"
#include "language/keyclip.h"
#include "language/sequicon.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "speech/Digspch.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"

using namespace language;

namespace {

using Icons = std::vector<uint8_t>;

// The key that carries an icon after LoadAreaKeys: icon i at row 1 + i / 16, column i % 16.
constexpr int KeyOf(int icon) { return (1 + icon / 16) << 4 | (icon % 16); }

class KeyClipboardTest : public function_test::FunctionFixture {
protected:
    void SetUp() override {
        FunctionFixture::SetUp();
        root_.add_folder("Storage Card/RSP/1");
        vocab::DbInitMemory(1);
        vocab::LoadAreaKeys();
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        frame::IntSettingSet(frame::status.VocabMasking, 0);
        frame::IntSettingSet(frame::status.Theme, 0);
        vocab::actState.TempActivity = -1;
        SeqReset(0, 1, 0);
        ResetKeyClipboard();
    }
    void TearDown() override {
        ResetKeyClipboard();
        vocab::DbInitMemory(0);
        FunctionFixture::TearDown();
    }

    static void Put(const Icons& seq, const std::string& message, bool recorded = false,
                    const char* recording = nullptr) {
        ASSERT_EQ(vocab::DbReplaceRecord(vocab::SEQ_AREA, seq.data(), static_cast<int>(seq.size()),
                                         {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                          .recorded = recorded ? 1 : 0}),
                  vocab::DB_OK);
        if (recording) {
            ASSERT_TRUE(plat::write_file_atomic(Recording(seq), std::string(recording)));
        }
    }
    static std::string Recording(const Icons& seq) {
        return device::RspFilePath(seq.data(), static_cast<int>(seq.size()), 'M');
    }
    static std::string FileOf(const std::string& path) {
        std::string bytes;
        return plat::read_file(path, &bytes) ? bytes : std::string("<none>");
    }
    // The message of a sequence, "<none>" when it has no record; its recorded flag in *recorded.
    static std::string Message(const Icons& seq, int* recorded = nullptr) {
        char* message = nullptr;
        int flag = 0;
        const int len = vocab::DbReadRecord(vocab::SEQ_AREA, seq.data(), static_cast<int>(seq.size()),
                                            {.message = &message, .recorded = &flag});
        std::string out = len >= 0 && message ? std::string(message, static_cast<size_t>(len)) : "<none>";
        if (message) frame::BufFree(&message);
        if (recorded) *recorded = flag;
        return out;
    }
    // Makes the current sequence the icons (each a prefix of a stored one).
    static void Enter(const Icons& icons) {
        SeqReset(0, 1, 0);
        for (uint8_t icon : icons) SeqIconPress(icon, KeyOf(icon), nullptr, nullptr, false);
        ASSERT_EQ(seqState.SeqLength, static_cast<int>(icons.size()));
    }
    // Runs f on the logic thread and returns the message boxes it showed.
    std::string Boxes(const std::function<void()>& f) {
        return Traced(
            [&] {
                StartLogic(f);
                ASSERT_TRUE(LogicDone());
            },
            {"msgbox"});
    }
};

// Copy of a recorded sequence onto an empty key: the target gets the message and a recording
// file of its own; Undo empties the key again and leaves no recording behind.
TEST_F(KeyClipboardTest, PasteOfARecordedSequenceGivesTheTargetItsOwnRecordingAndUndoRemovesIt) {
    Put({1, 2}, "Please help me. ", true, "RIFF-two");
    Put({1, 5}, "other");
    Enter({1});
    std::string boxes = Boxes([] {
        EXPECT_EQ(KeyCopy(KeyOf(2)), KeyOf(2));
        KeyPaste(KeyOf(3));
    });
    EXPECT_EQ(boxes, "");
    int recorded = 0;
    EXPECT_EQ(Message({1, 3}, &recorded), "Please help me. ");
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(FileOf(Recording({1, 3})), "RIFF-two");
    // Independent: the source's file changes, the target's does not.
    ASSERT_TRUE(plat::write_file_atomic(Recording({1, 2}), std::string("changed")));
    EXPECT_EQ(FileOf(Recording({1, 3})), "RIFF-two");
    EXPECT_TRUE(UndoApplies());
    EXPECT_EQ(KeyClipboard.lastPaste, 1);

    StartLogic([] { KeyUndoLast(); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(Message({1, 3}), "<none>");
    EXPECT_FALSE(plat::file_exists(Recording({1, 3})));
    EXPECT_FALSE(UndoApplies());
    EXPECT_EQ(Message({1, 2}), "Please help me. ");
    const std::string trace = Trace();
    EXPECT_NE(trace.find("keyclip copy 2 0102\n"), std::string::npos);
    EXPECT_NE(trace.find("keyclip paste 2 0103\n"), std::string::npos);
    EXPECT_NE(trace.find("keyclip undo 2 0103\n"), std::string::npos);
}

// A paste over a stored, recorded sequence keeps what it replaced: Undo puts message and
// recording back.
TEST_F(KeyClipboardTest, UndoOfAPasteOverAStoredSequencePutsItBack) {
    Put({1, 2}, "new words ");
    Put({1, 4}, "old words ", true, "RIFF-old");
    Enter({1});
    StartLogic([] {
        KeyCopy(KeyOf(2));
        KeyPaste(KeyOf(4));
    });
    ASSERT_TRUE(LogicDone());
    int recorded = 1;
    EXPECT_EQ(Message({1, 4}, &recorded), "new words ");
    EXPECT_EQ(recorded, 0);
    EXPECT_FALSE(plat::file_exists(Recording({1, 4}))) << "the pasted key has no recording";
    StartLogic([] { KeyUndoLast(); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(Message({1, 4}, &recorded), "old words ");
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(FileOf(Recording({1, 4})), "RIFF-old");
}

// Pastes that cannot be stored change nothing: the target, its recording and the undo record
// stay, and the user is told why.
TEST_F(KeyClipboardTest, APasteThatCannotBeStoredKeepsTheTarget) {
    const std::string long_message(300, 'x');
    const int own = 0x01;   // row 0 of the grid: a key with contents of its own
    vocab::KeyContentsSet(own, "Yes. ");
    struct Case {
        const char* name;
        Icons source;
        std::string source_message;
        int target;            // a key code
        Icons target_seq;      // the target's sequence when it is an icon key
        bool drop_clip_recording;
        const char* box;
    } cases[] = {
        {"a message longer than a key's contents", {1, 2}, long_message, own, {}, false, "too long for this key"},
        {"the clipboard's recording is gone", {1, 2}, "short ", KeyOf(4), {1, 4}, true, "recording on the clipboard is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyClipboard();
        Put(c.source, c.source_message, true, "RIFF-src");
        Put({1, 4}, "kept ", true, "RIFF-kept");
        Enter({1});
        StartLogic([&c] { KeyCopy(KeyOf(c.source[1])); });
        ASSERT_TRUE(LogicDone());
        if (c.drop_clip_recording) plat::delete_file(KeyClipboard.clip.rspFile);
        plat::msgbox_script_answer(plat::IDOK);
        const std::string boxes = Boxes([&c] { KeyPaste(c.target); });
        EXPECT_NE(boxes.find(c.box), std::string::npos) << boxes;
        EXPECT_EQ(std::string(vocab::KeyContentsAt(own)), "Yes. ");
        int recorded = 0;
        EXPECT_EQ(Message({1, 4}, &recorded), "kept ");
        EXPECT_EQ(recorded, 1);
        EXPECT_EQ(FileOf(Recording({1, 4})), "RIFF-kept");
        EXPECT_EQ(KeyClipboard.undoSource.kind, KS_NONE);
    }
}

// A full database keeps the target as it was (the old record is not deleted first).
TEST_F(KeyClipboardTest, AFullDatabaseKeepsTheTarget) {
    Put({1, 2}, std::string(8000, 'n'));
    Put({1, 4}, "kept ");
    // Fill the area with large records until the next one does not fit.
    std::string filler(8000, 'f');
    const int most = 250 * 200;
    int written = 0;
    for (int i = 0; i < most; ++i) {
        const uint8_t key[3] = {150, static_cast<uint8_t>(1 + i / 200), static_cast<uint8_t>(1 + i % 200)};
        if (vocab::DbWriteRecord(vocab::SEQ_AREA, key, 3, {.message = filler.data(), .messageLen = 8000}) != vocab::DB_OK)
            break;
        ++written;
    }
    ASSERT_LT(written, most) << "the area never filled";
    Enter({1});
    StartLogic([] { KeyCopy(KeyOf(2)); });
    ASSERT_TRUE(LogicDone());
    plat::msgbox_script_answer(plat::IDOK);
    const std::string boxes = Boxes([] { KeyPaste(KeyOf(4)); });
    EXPECT_NE(boxes.find("Not enough memory to store this item"), std::string::npos) << boxes;
    EXPECT_EQ(Message({1, 4}), "kept ");
    EXPECT_EQ(KeyClipboard.undoSource.kind, KS_NONE);
}

// Cut and Undo of a key with contents of its own; Cut fills the clipboard and the undo record.
TEST_F(KeyClipboardTest, CutAndUndoOfAKeyWithContents) {
    constexpr int own = 0x02;
    vocab::KeyContentsSet(own, "No. ");
    vocab::KeyTextCopy(vocab::keysState.KeyGrid[own].Label, "No");
    StartLogic([] { KeyCut(own); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(std::string(vocab::KeyContentsAt(own)), "");
    EXPECT_EQ(KeyClipboard.clip.message, "No. ");
    EXPECT_EQ(KeyClipboard.lastPaste, 0);
    EXPECT_TRUE(UndoApplies()) << "no icons entered";
    Enter({});
    StartLogic([] { KeyUndoLast(); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(std::string(vocab::KeyContentsAt(own)), "No. ");
    EXPECT_EQ(std::string(static_cast<const char*>(vocab::keysState.KeyGrid[own].Label)), "No");
    EXPECT_NE(Trace().find("keyclip cut 1 02\n"), std::string::npos);
}

// With no key given, copy and paste ask for one: a grid key is taken (the icons entered before
// stay in front of its icon), a device button (the power button, 209) refused with the error buzz.
TEST_F(KeyClipboardTest, WithNoKeyGivenTheUserSelectsIt) {
    Put({1, 2}, "chosen ");
    Enter({1});
    StartLogic([] { KeyCopy(-1); });
    EXPECT_FALSE(LogicDone()) << "waits for the key";
    Post(KeyOf(2));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(KeyClipboard.clip.message, "chosen ");
    StartLogic([] { KeyPaste(-1); });
    EXPECT_FALSE(LogicDone());
    Post(ui::KEY_POWER);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(KeyClipboard.undoSource.kind, KS_NONE) << "nothing pasted";
    StartLogic([] { KeyPaste(-1); });
    Post(KeyOf(3));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(Message({1, 3}), "chosen ");
}

// Copy refuses what it cannot use with the error buzz and leaves the clipboard empty: a
// sequence that begins longer ones, an empty sequence without a picture, VocabMasking on (with
// its notice).
TEST_F(KeyClipboardTest, CopyRefusals) {
    Put({1, 2}, "a ");
    Put({1, 2, 3}, "b ");
    vocab::KeyTextCopy(vocab::keysState.KeyGrid[KeyOf(6)].IconFile, "");
    struct Case {
        const char* name;
        int key;
        int masking;
        const char* box;
    } cases[] = {
        {"begins a longer sequence", KeyOf(2), 0, ""},
        {"stored nowhere, no picture", KeyOf(6), 0, ""},
        {"masking on", KeyOf(2), 1, "You must turn Vocabulary Masking off before you can do this."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter({1});
        frame::IntSettingSet(frame::status.VocabMasking, c.masking);
        if (c.box[0]) plat::msgbox_script_answer(plat::IDOK);
        const std::string boxes = Boxes([&c] { EXPECT_EQ(KeyCopy(c.key), -1); });
        if (c.box[0]) {
            EXPECT_NE(boxes.find(c.box), std::string::npos) << boxes;
        } else {
            EXPECT_EQ(boxes, "");
        }
        EXPECT_EQ(KeyClipboard.clipSource.kind, KS_NONE);
        frame::IntSettingSet(frame::status.VocabMasking, 0);
    }
}

// The dynamic-activity link of a cut sequence: the user is asked with the activity's name
// (links of one and of two bytes); No keeps the link, Yes deletes it. The engine's own sequence
// is not what is tested.
TEST_F(KeyClipboardTest, CuttingALinkedSequenceOffersToUnlinkIt) {
    ASSERT_EQ(vocab::WriteNewActivityHeader("ICN", "Kitchen", "", 1, 0, 4, vocab::NO_COLOR, -1), vocab::DB_OK);
    ASSERT_EQ(vocab::WriteNewActivityHeader("ICN", "Garden", "", 1, 0, 68, vocab::NO_COLOR, -1), vocab::DB_OK);
    struct Case {
        std::string link;   // the link record's message
        const char* name;
        int answer;
        bool kept;
    } cases[] = {
        {"\x05", "Kitchen", plat::IDNO, true},
        {std::string("\x05\x02"), "Garden", plat::IDYES, false},
    };
    const uint8_t link_key[3] = {'0', 1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put({1, 2}, "cut me ");
        ASSERT_EQ(vocab::DbReplaceRecord(vocab::SPELL_AREA, link_key, 3,
                                         {.message = c.link.data(), .messageLen = static_cast<int>(c.link.size())}),
                  vocab::DB_OK);
        Enter({1});
        plat::msgbox_script_answer(plat::IDOK);   // "... has been erased!"
        plat::msgbox_script_answer(c.answer);
        const std::string boxes = Boxes([] { KeyCut(KeyOf(2)); });
        EXPECT_NE(boxes.find("has been erased!"), std::string::npos) << boxes;
        EXPECT_NE(boxes.find(std::string("linked to Dynamic Activity <") + c.name + ">"), std::string::npos) << boxes;
        EXPECT_EQ(Message({1, 2}), "<none>");
        EXPECT_EQ(vocab::DbFindRecord(vocab::SPELL_AREA, link_key, 3) & 2 ? true : false, c.kept);
    }
    // The sequence given decides, not the one the engine holds: a link of two icons is offered
    // while the engine holds five; a sequence of five icons has no link.
    const std::string link = "\x05\x02";
    ASSERT_EQ(vocab::DbReplaceRecord(vocab::SPELL_AREA, link_key, 3,
                                     {.message = link.data(), .messageLen = static_cast<int>(link.size())}),
              vocab::DB_OK);
    seqState.SeqLength = 5;
    plat::msgbox_script_answer(plat::IDNO);
    std::string boxes = Boxes([] {
        const uint8_t two[2] = {1, 2};
        UnlinkDynamicActivity(two, 2);
    });
    EXPECT_NE(boxes.find("<Garden>"), std::string::npos) << boxes;
    boxes = Boxes([] {
        const uint8_t five[5] = {1, 2, 3, 4, 5};
        UnlinkDynamicActivity(five, 5);
    });
    EXPECT_EQ(boxes, "");
    seqState.SeqLength = 0;
}

// A key that links a page of another user area tells so when it is pasted.
TEST_F(KeyClipboardTest, APasteFromAnotherUserAreaNamesTheLinkedPage) {
    Put({1, 2}, std::string("\xA4\x8C(Food)", 8));
    Enter({1});
    StartLogic([] { KeyCopy(KeyOf(2)); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(KeyClipboard.clip.pageLink, 1);
    EXPECT_EQ(KeyClipboard.clip.pageName, "Food");
    KeyClipboard.clip.area = vocab::CurrentArea() == 2 ? 3 : 2;
    plat::msgbox_script_answer(plat::IDOK);
    const std::string boxes = Boxes([] { KeyPaste(KeyOf(3)); });
    EXPECT_NE(boxes.find("This key has a link to the Food page in the "), std::string::npos) << boxes;
    EXPECT_EQ(Message({1, 3}), std::string("\xA4\x8C(Food)", 8));
}

// Page keys (outside communication mode): copy and paste with the recording ('P'), Undo.
TEST_F(KeyClipboardTest, PageKeysCarryTheirRecordings) {
    frame::IntSettingSet(frame::status.SpCom, 0);
    ASSERT_TRUE(vocab::CreatePageHeader(4, 1, "Four", nullptr));
    ASSERT_EQ(vocab::SetCurrentPage(4), 1);
    ASSERT_EQ(vocab::WritePageKey(4, 0x11, {.message = "hi ", .messageLen = 3, .recorded = 1}), vocab::DB_OK);
    const uint8_t from[3] = {4, 0, 0x11}, to[3] = {4, 0, 0x12};
    ASSERT_TRUE(plat::write_file_atomic(device::RspFilePath(from, 3, 'P'), std::string("RIFF-page")));
    StartLogic([] {
        KeyCopy(0x11);
        KeyPaste(0x12);
    });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(FileOf(device::RspFilePath(to, 3, 'P')), "RIFF-page");
    EXPECT_TRUE(UndoApplies());
    StartLogic([] { KeyUndoLast(); });
    ASSERT_TRUE(LogicDone());
    EXPECT_FALSE(plat::file_exists(device::RspFilePath(to, 3, 'P')));
    char* message = nullptr;
    EXPECT_EQ(vocab::ReadPageKey(4, 0x12, {.message = &message}), -1);
    if (message) frame::BufFree(&message);
}

}  // namespace
