// The icon-sequence engine (language/sequicon*.cpp): presses classified against records of the
// icon-sequence area, themes, the end icon, DELETE-ICON, the sixth icon, masked icons, the
// dynamic-activity link, the preview, and the text a message produces (ResolveMessageText).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/VocMask.h"

using namespace language;

namespace {

using Icons = std::vector<uint8_t>;

// One record for a test to store: the icons of its key, the message they produce, and a flag that
// is nonzero when the message is a recording. Left out, the flag is 0, as in {{1, 2}, "hello"}.
struct Record {
    Icons key;
    std::string message;
    int recorded = 0;
};

// Much of the engine's state is global and outlives a test, so SetUp puts back the settings,
// records, masks, category and sequence before each one. Tests read results in two ways: from the
// return values and globals, and from the trace lines, which Lines hands over in portions.
struct Sequicon : ::testing::Test {
    void SetUp() override {
        frame::bReportingOff = 1;
        frame::BufInit();
        // The test's name is part of the path, so tests run side by side in separate processes do
        // not write over each other's trace.
        trace_path_ = ::testing::TempDir() + "sequicon_trace_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        frame::SettingsReset(frame::status);
        // The mode comes after the reset, which would undo it. Outside this mode DELETE-ICON and
        // the preview do nothing, so nearly every test here depends on it.
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        vocab::DbInitMemory(1);
        vocab::LoadAreaKeys();   // icon i on the key at row 1 + i / 16, column i % 16
        // The theme test sets a flag in this array and leaves it set. Without the clearing, icon 7
        // would stay masked for the tests that run after it in the same process.
        memset(vocab::pageState.KeyMaskedFlags, 0, sizeof vocab::pageState.KeyMaskedFlags);
        vocab::actState.TempActivity = -1;
        strcpy(msgParser.SourceTag, "???");
        // The category test leaves a length of 2 behind. It has to be gone before another test
        // deletes icons, or deleting back to two icons would bring in that test's category.
        seqState.SeqCatLength = 0;
        SeqReset(1, 1, 0);
        Lines();   // start-up lines are not the test's
    }
    void TearDown() override {
        // The file is closed before it is removed, since some platforms refuse to delete an open
        // file.
        plat::trace_close();
        std::remove(trace_path_.c_str());
    }

    // Stores one record, by default in the icon-sequence area. The message goes in with its
    // length, so it may hold zero bytes, as the activity links below do. A failed ASSERT only
    // returns from this helper: the test itself runs on without the record.
    static void Put(const Record& r, int area = vocab::SEQ_AREA) {
        ASSERT_EQ(vocab::DbReplaceRecord(area, r.key.data(), static_cast<int>(r.key.size()),
                                         {.message = r.message.data(),
                                          .messageLen = static_cast<int>(r.message.size()),
                                          .recorded = r.recorded}),
                  vocab::DB_OK);
    }
    // Sets the theme size and its icons. At most four icons fit the slots, and slots past the
    // given size keep their old value. The callers run SeqReset afterwards so that the sequence
    // starts from the new theme.
    static void Theme(const Icons& icons) {
        frame::IntSettingSet(frame::status.Theme, static_cast<int>(icons.size()));
        frame::IntSetting* const slots[4] = {&frame::status.ThemeIcon1, &frame::status.ThemeIcon2,
                                             &frame::status.ThemeIcon3, &frame::status.ThemeIcon4};
        for (size_t i = 0; i < icons.size(); ++i) frame::IntSettingSet(*slots[i], icons[i]);
    }

    // What one press gave. The "-" keeps "no message" apart from a message that is empty.
    struct Press {
        int state;
        std::string message;   // "-" for none
    };
    // Presses an icon and collects the outcome. The length starts at -1, so the check for 0 when
    // there is no message proves that the engine wrote it.
    static Press Do(int icon) {
        char* message = nullptr;
        int length = -1;
        Press p{SeqIconPress(icon, -1, &message, &length, false), "-"};
        if (message) {
            // The text is taken by its length rather than up to a zero byte. The buffer belongs to
            // the caller, who must give it back through BufFree.
            p.message.assign(message, static_cast<size_t>(length));
            frame::BufFree(&message);
        } else {
            EXPECT_EQ(length, 0);
        }
        return p;
    }
    // The icons entered so far, theme icons included. It is a copy, so a later press does not
    // change a value already taken.
    static Icons Current() { return Icons(seqState.SeqBuffer, seqState.SeqBuffer + seqState.SeqLength); }

    // The trace lines written since the last call, of one category ("" all).
    std::vector<std::string> Lines(const std::string& category = "") {
        // The trace is closed first so that everything written is in the file, and opened again
        // afterwards for the lines to come. Lines of other categories are dropped too: after
        // Lines("sequence") an earlier "tone" line can no longer be asked for.
        plat::trace_close();
        std::vector<std::string> out;
        std::ifstream in(trace_path_);
        for (std::string line; std::getline(in, line);)
            if (category.empty() || line.rfind(category + " ", 0) == 0) out.push_back(line);
        EXPECT_TRUE(plat::trace_open(trace_path_));
        return out;
    }

    std::string trace_path_;
};

// ---------------------------------------------------------------- presses

TEST_F(Sequicon, PressesFollowTheRecordsOfTheArea) {
    // Each case gives want one entry per press, as the loop indexes both lists together. With
    // records {1} and {1, 2}, icon 1 is complete but may go on, so its message is held back. The
    // end icon then releases "one", while icon 2 gives "one two" instead.
    const struct Case {
        const char* name;
        Icons theme;
        std::vector<Record> records;
        std::vector<int> presses;
        std::vector<Press> want;
        std::string last_trace;
    } cases[] = {
        {"a two-icon sequence", {}, {{{1, 2}, "hello"}},
         {1, 2}, {{SEQ_PREFIX, "-"}, {SEQ_COMPLETE, "hello"}}, "sequence state 2 icons 1 2"},
        {"the theme icon begins every new sequence", {7}, {{{7, 3}, "seven three"}},
         {3, 3}, {{SEQ_COMPLETE, "seven three"}, {SEQ_COMPLETE, "seven three"}}, "sequence state 2 icons 7 3"},
        {"two theme icons", {7, 9}, {{{7, 9, 4}, "x"}},
         {4}, {{SEQ_COMPLETE, "x"}}, "sequence state 2 icons 7 9 4"},
        {"the end icon after a bare prefix names nothing", {}, {{{1, 2, 3}, "long"}},
         {1, 2, SEQ_END_ICON}, {{SEQ_PREFIX, "-"}, {SEQ_PREFIX, "-"}, {SEQ_NO_MATCH, "-"}},
         "sequence state 0 icons 1 2 242"},
        {"complete and prefix, closed by the end icon", {}, {{{1}, "one"}, {{1, 2}, "one two"}},
         {1, SEQ_END_ICON}, {{SEQ_COMPLETE_PREFIX, "-"}, {SEQ_COMPLETE, "one"}}, "sequence state 2 icons 1 185"},
        {"complete and prefix, continued", {}, {{{1}, "one"}, {{1, 2}, "one two"}},
         {1, 2}, {{SEQ_COMPLETE_PREFIX, "-"}, {SEQ_COMPLETE, "one two"}}, "sequence state 2 icons 1 2"},
        {"a failed press shows 242, the next press starts again", {}, {{{1, 2}, "x"}},
         {5, 1}, {{SEQ_NO_MATCH, "-"}, {SEQ_PREFIX, "-"}}, "sequence state 1 icons 1"},
        {"a complete sequence is followed by a new one", {}, {{{1}, "one"}, {{2}, "two"}},
         {1, 2}, {{SEQ_COMPLETE, "one"}, {SEQ_COMPLETE, "two"}}, "sequence state 2 icons 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records of the case before must go. If {1, 2} were still stored, icon 1 in the last case
        // would come out as complete and prefix and "one" would be held back.
        vocab::DbInitMemory(0);
        for (const Record& r : c.records) Put(r);
        Theme(c.theme);
        SeqReset(1, 1, 0);
        // Drops what the set-up traced, so that the lines read below can be counted against the
        // presses.
        Lines();
        for (size_t i = 0; i < c.presses.size(); ++i) {
            const Press got = Do(c.presses[i]);
            EXPECT_EQ(got.state, c.want[i].state) << "press " << i;
            EXPECT_EQ(got.message, c.want[i].message) << "press " << i;
        }
        const auto lines = Lines("sequence");
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_EQ(lines.size(), c.presses.size()) << "one line per press";
        EXPECT_EQ(lines.back(), c.last_trace);
    }
}

// The sequence holds five icons at most. The sixth press sounds the buzz, leaves the five in place
// and classifies them anew, so the last trace line shows the prefix state with five icons rather
// than a failure.
TEST_F(Sequicon, ASixthIconIsRefusedAndTheFiveAreClassifiedAgain) {
    // Only a longer key makes five icons a prefix (the writer reports such a key and stores it).
    Put({{1, 1, 1, 1, 1, 1}, "six"});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Do(1).state, SEQ_PREFIX);
    Lines();
    const Press sixth = Do(1);
    EXPECT_EQ(sixth.state, SEQ_PREFIX);
    EXPECT_EQ(sixth.message, "-");
    EXPECT_EQ(Current(), (Icons{1, 1, 1, 1, 1}));
    // All categories are read in one call, since the buzz and the sequence line come from the same
    // press and a second call would find neither.
    const auto lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tone rasp"), lines.end()) << "the error buzz";
    EXPECT_EQ(lines.back(), "sequence state 1 icons 1 1 1 1 1");
}

TEST_F(Sequicon, AMaskedIconEndsTheSequenceWhileMaskingIsOn) {
    Put({{1, 2}, "masked"});
    const int key_of_2 = vocab::IconKeyLocation(2);
    // The location is used as an index into the mask table, so -1 for an icon without a key must
    // stop the test here.
    ASSERT_GE(key_of_2, 0);
    // The masks hide icon 2 after icon 1; the key display marks its key when it draws (the
    // masks are asked once message boxes can be shown, after start-up).
    vocabfiles::MaskedIconTable[vocab::IconKeyLocation(1)][key_of_2] = 1;
    frame::bHalted = 0;
    // The mask table and the halted flag are global. A destructor puts them back on every way out
    // of the test, including an ASSERT that leaves it early.
    struct Restore {
        ~Restore() {
            memset(vocabfiles::MaskedIconTable, 0, sizeof vocabfiles::MaskedIconTable);
            frame::bHalted = 1;
        }
    } restore;
    const struct {
        int masking;
        Press want;
    } cases[] = {{1, {SEQ_NO_MATCH, "-"}}, {0, {SEQ_COMPLETE, "masked"}}};
    // The same two presses run with masking on and off. The second run shows that the record
    // itself is found, so the failure in the first can only come from the mask.
    for (const auto& c : cases) {
        frame::IntSettingSet(frame::status.VocabMasking, c.masking);
        SeqReset(1, 1, 0);
        EXPECT_EQ(Do(1).state, SEQ_PREFIX);
        const Press got = Do(2);
        EXPECT_EQ(got.state, c.want.state) << "masking " << c.masking;
        EXPECT_EQ(got.message, c.want.message) << "masking " << c.masking;
    }
    // A third run with masking on, for the trace: the line shows 242 alone, so icon 1, entered
    // just before, has been dropped with the masked icon.
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    SeqReset(1, 1, 0);
    Do(1);
    Lines();
    Do(2);
    EXPECT_EQ(Lines("sequence"), std::vector<std::string>{"sequence state 0 icons 242"}) << "the sequence is gone";
}

TEST_F(Sequicon, ARecordedMessageIsNotSpokenAndIsRememberedForThePlayer) {
    Put({{4, 5}, "recorded", 1});
    // Set beforehand, so that the 0 found after the presses shows the engine cleared the mark. The
    // message text is still returned although it is not to be spoken.
    outMarkers.MarkSpeech = 1;
    Do(4);
    EXPECT_EQ(Do(5).message, "recorded");
    EXPECT_EQ(outMarkers.MarkSpeech, 0);
    EXPECT_EQ(seqState.LastRecordedSequence.count, 2);
    EXPECT_EQ(seqState.LastRecordedSequence.icons[0], 4);
    EXPECT_EQ(seqState.LastRecordedSequence.icons[1], 5);
    // The recording was queued and its player started (there is no file): let it end.
    speech::RspPlayStop();
    EXPECT_TRUE(speech::RspWaitIdle(2000));
}

// ---------------------------------------------------------------- DELETE-ICON

TEST_F(Sequicon, DeleteIconStepsBackAndAnEmptySequenceGetsItsThemeBack) {
    // With theme 7 the presses 1 and 2 give 7 1 2. One step back leaves 7 1, which is a record and
    // also the start of the other one, hence complete and prefix. Two more steps remove even the
    // theme icon, and only the step after that brings 7 back.
    Put({{7, 1}, "x"});
    Put({{7, 1, 2}, "y"});
    Theme({7});
    SeqReset(1, 1, 0);
    Do(1);
    Do(2);
    ASSERT_EQ(Current(), (Icons{7, 1, 2}));
    EXPECT_EQ(SeqBackspace(0), 1);
    EXPECT_EQ(Current(), (Icons{7, 1}));
    EXPECT_EQ(seqState.SeqState, SEQ_COMPLETE_PREFIX) << "classified again";
    SeqBackspace(0);
    SeqBackspace(0);
    EXPECT_EQ(seqState.SeqLength, 0);
    EXPECT_EQ(seqState.SeqState, SEQ_EMPTY);
    SeqBackspace(0);
    EXPECT_EQ(Current(), (Icons{7})) << "DELETE-ICON on an empty sequence: the theme icons return";

    frame::IntSettingSet(frame::status.SpCom, 0);
    SeqBackspace(0);
    EXPECT_EQ(Current(), (Icons{7})) << "outside communication mode nothing happens";
}

// Three icons less one is 2, the category length. As the count is 0, the buffer is filled with the
// category icons 8 and 9 in place of 1 and 2, and the count becomes 2. The next deletion finds a
// positive count and takes off just the last icon.
TEST_F(Sequicon, DeletingBackToTheCategoryLengthRestoresTheCategoryIcons) {
    Put({{1, 2, 3}, "x"});
    Do(1);
    Do(2);
    Do(3);
    const uint8_t category[2] = {8, 9};
    // Icons unlike those entered, so that restoring the category cannot be mistaken for merely
    // dropping the last icon.
    memcpy(seqState.SeqCatIcons, category, 2);
    seqState.SeqCatLength = 2;
    seqState.SeqCatCount = 0;
    SeqDeleteLast();
    EXPECT_EQ(Current(), (Icons{8, 9}));
    EXPECT_EQ(seqState.SeqCatCount, 2);
    SeqDeleteLast();
    EXPECT_EQ(Current(), (Icons{8}));
    EXPECT_EQ(seqState.SeqCatCount, 1) << "a positive count goes down instead";
}

// ---------------------------------------------------------------- themes and preview

TEST_F(Sequicon, SetThemeTakesTheIconLettersOfTheElement) {
    // An argument byte is the icon number plus 64: 71 gives icon 7 and 76 gives icon 12. A bad
    // letter refuses the whole theme: with 71 and 250 the first is good, yet neither icon is set.
    const struct {
        uint8_t args[2];
        int count;
        int theme;
        int icon1, icon2;
    } cases[] = {
        {{64 + 7, 0}, 1, 1, 7, 0},
        {{64 + 7, 64 + 12}, 2, 2, 7, 12},
        {{10, 0}, 1, 0, 0, 0},          // below the letters: no icon, nothing set
        {{64 + 7, 250}, 2, 0, 0, 0},    // an icon no key carries
        {{64 + 7, 64 + 8}, 3, 0, 0, 0}, // no such theme size
    };
    for (const auto& c : cases) {
        // Clears the theme of the case before, so that the zeros expected of a refused element are
        // not left to chance. The reset also drops the communication mode, which is therefore set
        // again.
        frame::SettingsReset(frame::status);
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        SeqSetTheme(c.count, c.args);
        EXPECT_EQ(int32_t(frame::status.Theme), c.theme) << int(c.args[0]) << " " << int(c.args[1]);
        EXPECT_EQ(int32_t(frame::status.ThemeIcon1), c.icon1);
        EXPECT_EQ(int32_t(frame::status.ThemeIcon2), c.icon2);
        if (c.theme) {
            EXPECT_EQ(Current(), (c.count == 1 ? Icons{7} : Icons{7, 12})) << "the sequence starts again";
        }
    }
    // A masked theme icon is not set while masking is on.
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    // The flag belongs to the key, not to the icon, so icon 7 is first turned into its key
    // location. The same letter was accepted in the first case, which leaves the mask as the
    // reason for the refusal.
    vocab::pageState.KeyMaskedFlags[vocab::IconKeyLocation(7)] = 1;
    const uint8_t masked[2] = {64 + 7, 0};
    SeqSetTheme(1, masked);
    EXPECT_EQ(int32_t(frame::status.Theme), 0);
}

TEST_F(Sequicon, ThemeHereTakesTheCurrentIcons) {
    Put({{4, 5}, "complete"});
    Put({{4, 6}, "complete"});
    Put({{4, 6, 1}, "and more"});
    // Both the source tag and the state decide. From "SEM", the finished sequence 4 5 gives the
    // theme 4, while 4 6, which 4 6 1 can still continue, gives both icons. From "PAG", 4 5 is
    // taken whole.
    const struct {
        const char* tag;
        int second;
        int theme;
    } cases[] = {
        {"SEM", 5, 1},   // the icon that completed the sequence is left out
        {"SEM", 6, 2},   // complete and prefix: all icons
        {"PAG", 5, 2},
    };
    for (const auto& c : cases) {
        // Without this the next case would begin with the theme just set: after the first one, the
        // presses 4 and 6 would make 4 4 6.
        frame::IntSettingSet(frame::status.Theme, 0);
        SeqReset(1, 1, 0);
        Do(4);
        Do(c.second);
        strcpy(msgParser.SourceTag, c.tag);
        SeqSetThemeHere();
        EXPECT_EQ(int32_t(frame::status.Theme), c.theme) << c.tag << " " << c.second;
        EXPECT_EQ(int32_t(frame::status.ThemeIcon1), 4);
    }
}

TEST_F(Sequicon, APreviewChangesNothing) {
    Put({{1, 2}, "x"});
    Do(1);
    Lines();
    const int key_of_2 = vocab::IconKeyLocation(2);
    // The preview takes a key location, not an icon number, and answers with the state that
    // pressing the key would give. The checks after it cover the three things a real press
    // changes: the icons, the state and the trace.
    EXPECT_EQ(SeqPreviewKey(key_of_2), SEQ_COMPLETE);
    ASSERT_GE(vocab::IconKeyLocation(6), 0);
    EXPECT_EQ(SeqPreviewKey(vocab::IconKeyLocation(6)), SEQ_NO_MATCH);
    EXPECT_EQ(Current(), (Icons{1}));
    EXPECT_EQ(seqState.SeqState, SEQ_PREFIX);
    EXPECT_TRUE(Lines("sequence").empty()) << "a preview leaves no press line";
    frame::IntSettingSet(frame::status.SpCom, 0);
    EXPECT_EQ(SeqPreviewKey(key_of_2), 0) << "outside communication mode";
}

// ---------------------------------------------------------------- pickers

// The pickers read the input queue: the keys are queued before the picker runs, each test's
// last key ending it (a stray key would leave it waiting).
struct SequiconPicker : Sequicon {
    // The base set-up comes first because it creates the database the records go into. Icon 1 is
    // complete and can go on to 1 2, while 3 is complete and final; the cases below rely on both
    // kinds.
    void SetUp() override {
        Sequicon::SetUp();
        ui::InputFlush();
        Put({{1}, "one"});
        Put({{1, 2}, "one two"});
        Put({{3}, "three"});
    }
    void TearDown() override {
        ui::InputFlush();
        // One test points this global at a buffer of its own, which is gone once the test returns.
        // Left set, it would dangle into the next test.
        msgParser.PlayingMessage = nullptr;
        msgParser.PlayPosition = 0;
        Sequicon::TearDown();
    }
    static void Queue(const std::vector<int>& keys) {
        for (int k : keys) ui::InputQueuePut(k, 1);
    }
    // Gives the key to queue for an icon. ASSERT cannot be used in a function that returns a
    // value, so a missing key is reported and -1 is still handed back.
    static int Key(int icon) {
        const int key = vocab::IconKeyLocation(icon);
        EXPECT_GE(key, 0) << "no key carries icon " << icon;
        return key;
    }
};

TEST_F(SequiconPicker, EnterSequenceEndsWithItsEndCode) {
    const int OK = ui::KEY_STATUS_FIRST + 1, CANCEL = ui::KEY_STATUS_FIRST + 2,
              DELETE_ICON = ui::KEY_STATUS_FIRST;
    // Result 2 means the entry was closed by OK with a sequence, 1 that a complete sequence closed
    // it by itself, and 0 that it was cancelled or empty. With an end code even the finished
    // sequence 1 2 waits for OK. After Cancel the icons are still in the buffer, so callers must
    // go by the result.
    const struct {
        const char* name;
        std::vector<int> keys;
        int end_code;
        int result;
        Icons icons;
    } cases[] = {
        {"OK after a complete-and-prefix sequence", {Key(1), OK}, 45, 2, {1}},
        {"two icons", {Key(1), Key(2), OK}, 45, 2, {1, 2}},
        {"DELETE-ICON takes the last icon", {Key(1), Key(2), DELETE_ICON, OK}, 45, 2, {1}},
        {"Cancel", {Key(1), CANCEL}, 45, 0, {1}},
        {"OK on nothing", {OK}, 45, 0, {}},
        {"without an end code a complete sequence ends the entry", {Key(3)}, 0, 1, {3}},
        {"a prefix goes on until complete", {Key(1), Key(2)}, 0, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Queue(c.keys);
        EXPECT_EQ(SeqEnterSequence("Choose", c.end_code, 0, 0), c.result);
        // "OK on nothing" runs right after Cancel has left icon 1 in the buffer, so its empty list
        // also shows that a new entry starts from a cleared sequence.
        EXPECT_EQ(Current(), c.icons);
        EXPECT_EQ(ui::InputPending(), 0) << "every key was read";
        EXPECT_EQ(seqState.bSeqEntry, 0);
        // If a case fails and leaves keys unread, they must not feed the next one.
        ui::InputFlush();
    }
}

TEST_F(SequiconPicker, APlayingMessageDrivesTheEntryWithActivateKeyAndTheEndCode) {
    // ACTIVATE-KEY of the key carrying icon 1, then OK; the element between them is not the
    // entry's and stays for later.
    std::string message = "\xA5\x58";
    // The key is stored one higher than its number, which keeps key 0 from being a zero byte in
    // the text. The \x2D that follows is 45, the end code passed to the entry.
    message += static_cast<char>(Key(1) + 1);
    message += "\xA4\x2D" "x";
    std::vector<char> buf(message.begin(), message.end());
    buf.push_back(0);
    msgParser.PlayingMessage = buf.data();
    msgParser.PlayPosition = 0;
    EXPECT_EQ(SeqEnterSequence("Choose", 45, 0, 0), 2);
    EXPECT_EQ(Current(), (Icons{1}));
    // Three bytes for the key element and two for the end code are used up, so playing resumes at
    // offset 5, the "x". The sum is compared because it holds whichever of pointer and position
    // was moved.
    EXPECT_EQ(msgParser.PlayingMessage + msgParser.PlayPosition, buf.data() + 5) << "the message goes on after the end code";
}

TEST_F(SequiconPicker, SelectIconAndTheThemePicker) {
    Queue({Key(3)});
    EXPECT_EQ(SeqSelectIcon("Pick", 0), 3);
    // The key that deletes an icon during sequence entry cancels here, since a single pick has
    // nothing to take back.
    Queue({ui::KEY_STATUS_FIRST});
    EXPECT_EQ(SeqSelectIcon("Pick", 0), -1) << "every status key cancels";

    uint8_t letters[2] = {9, 9};
    Queue({Key(3), Key(6)});
    EXPECT_TRUE(SeqSelectTheme(2, letters));
    EXPECT_EQ(letters[0], 64 + 3);
    EXPECT_EQ(letters[1], 64 + 6);
    // The second letter still holds 70 from the pick before, so the 0 found below shows that a
    // one-icon theme clears the letter it does not use.
    Queue({Key(5)});
    EXPECT_TRUE(SeqSelectTheme(1, letters));
    EXPECT_EQ(letters[0], 64 + 5);
    EXPECT_EQ(letters[1], 0);
    Queue({Key(5), ui::KEY_STATUS_FIRST + 2});
    EXPECT_FALSE(SeqSelectTheme(2, letters)) << "cancelled at the second icon";

    // The picked icons become the theme through the element they are stored in.
    Queue({Key(3)});
    // Picker and element use the same letters: icon 3 is stored as 67, and SeqSetTheme takes the
    // 64 off again.
    ASSERT_TRUE(SeqSelectTheme(1, letters));
    SeqSetTheme(1, letters);
    EXPECT_EQ(int32_t(frame::status.Theme), 1);
    EXPECT_EQ(int32_t(frame::status.ThemeIcon1), 3);
}

// ---------------------------------------------------------------- dynamic activity

TEST_F(Sequicon, ADynamicActivityLinkOutsideTheActivitiesIsIgnored) {
    // A message of one byte is the activity number itself; two bytes a, b stand for (b - 1) * 64 +
    // (a - 1). A zero byte makes the result negative, and such a link shows no activity. The
    // two-byte messages state their length because a literal would end at its first zero byte.
    const struct {
        std::string message;
        std::string want;   // the stub line of the activity shown, "" none
    } cases[] = {
        {"\x05", "activity select 5 1"},
        {std::string("\x03\x02", 2), "activity select 66 1"},   // (2 - 1) * 64 + (3 - 1)
        {std::string("\x00\x00", 2), ""},                                // -65
        {std::string("\x01\x00", 2), ""},                                // -64
        {std::string("\x01\x64", 2), ""},                                // 99 * 64: beyond the last activity
        {"\xFA", "activity select 250 1"},
    };
    for (const auto& c : cases) {
        vocab::DbInitMemory(0);
        Put({{'0', 3}, c.message}, vocab::SPELL_AREA);
        SeqReset(0, 1, 0);
        Lines();
        Do(3);
        // Other lines of the category are left out. Comparing whole lists also catches an activity
        // that is selected twice.
        std::vector<std::string> shown;
        for (const std::string& line : Lines("activity"))
            if (line.rfind("activity select", 0) == 0) shown.push_back(line);
        EXPECT_EQ(shown, c.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.want})
            << testing::PrintToString(c.message);
    }
}

// ---------------------------------------------------------------- ResolveMessageText

struct Resolved {
    // The resolved text and the return value of ResolveMessageText: 1 in the cases without a
    // grammar code, 0 when a grammar code gave no result.
    std::string text;
    int result;
};

// Runs the message on a buffer that already holds start. Sixteen "#" bytes behind the capacity
// reveal any write past it. The message is passed without a length and ends at its first zero
// byte, so tests must not put one inside.
Resolved Resolve(const std::string& start, const std::string& message, int capacity = 64) {
    std::vector<char> buf(static_cast<size_t>(capacity) + 16, '#');
    memcpy(buf.data(), start.data(), start.size());
    int length = static_cast<int>(start.size());
    const int result = ResolveMessageText(buf.data(), &length, capacity, message.c_str());
    for (size_t i = static_cast<size_t>(capacity); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], '#') << "written past the capacity at " << i;
    // Two bytes of the capacity stay unused by the text: a capacity of 64 holds at most 62
    // characters.
    EXPECT_LE(length, capacity - 2);
    return {std::string(buf.data(), static_cast<size_t>(length)), result};
}

TEST(ResolveMessageText, TextAndEditingCodes) {
    // The cursor starts at the end of the start text, so plain characters are appended: "ab" and
    // "cd" give "abcd". Some literals are split because a hex escape takes in every hex digit
    // after it: \x32 followed directly by "a" would be read as one number.
    const struct {
        std::string start, message, want;
    } cases[] = {
        {"", "hello", "hello"},
        {"ab", "cd", "abcd"},
        {"abc", "\xA4\x33X", "Xabc"},                 // 51: to the start
        {"abc", "\xA4\x33X\xA4\x36Y", "XabcY"},       // 54: to the end
        {"abc", "\xA4\x34X", "abXc"},                 // 52: one to the left
        {"abc", "\xA4\x33\xA4\x35X", "aXbc"},         // 53: one to the right
        {"abc", "\xA4\x37", "ab"},                    // 55: the character before the cursor
        {"one two", "\xA4\x38", "one "},              // 56: the word before the cursor
        {"one two", "\xA4\x32\xA4\x34X", "one Xtwo"}, // EDIT-MODE: the cursor moves by words
        {"one two", "\xA4\x32" "a\xA4\x34X", "one twoXa"}, // a character sets the unit back
        {"x", "\xA4\x52y", "x\xA4\x52y"},             // other elements stand as they are
        {"x", "\xA5\x10\x07y", "x\xA5\x10\x07y"},
        {"x", "\xA4\x8B(Home)y", "x\xA4\x8B(Home)y"},
        {"x", "a\xA4", "xa"},                          // a lead byte without its code ends it
    };
    for (const auto& c : cases) {
        const Resolved got = Resolve(c.start, c.message);
        EXPECT_EQ(got.text, c.want) << testing::PrintToString(c.message);
        EXPECT_EQ(got.result, 1) << "no grammar code ran";
    }
}

TEST(ResolveMessageText, NeverWritesPastItsCapacity) {
    // Text, elements and a text already filling the buffer, in buffers of a few sizes.
    const std::string elements = "\xA6\x11\x01\x02\xA6\x11\x01\x02\xA6\x11\x01\x02";
    // The room is the capacity less 2, so 0, 1, 3, 6 and 7 bytes. The elements are four bytes
    // long: the first three sizes take none, and the last two take one and leave the rest of the
    // room empty.
    for (int capacity : {2, 3, 5, 8, 9}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(Resolve("", std::string(40, 'z'), capacity).text, std::string(static_cast<size_t>(capacity - 2), 'z'));
        const Resolved got = Resolve("", elements, capacity);
        EXPECT_EQ(got.text.size() % 4, 0u) << "no element is cut";
        // The text already fills its room, so neither "more" at the end nor "x" after the jump to
        // the start may go in or push a character out.
        EXPECT_EQ(Resolve(std::string(static_cast<size_t>(capacity - 2), 'a'), "more\xA4\x33" "x", capacity).text,
                  std::string(static_cast<size_t>(capacity - 2), 'a'));
    }
    // A length beyond the capacity is refused, the text left alone.
    char text[8] = "abcdefg";
    // Above the 6 that a capacity of 8 allows. The function is called directly because the length
    // check in Resolve would reject a length that is left at 8.
    int length = 8;
    EXPECT_EQ(ResolveMessageText(text, &length, 8, "x"), 1);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(text), "abcdefg");
}

TEST(ResolveMessageText, AGrammarCodeGivesItsResult) {
    // In English the word rules give no result: the word stays and 0 is returned.
    frame::IntSettingSet(frame::status.Language, 0);
    const Resolved got = Resolve("the dog", "\xA5\x6C\x01");
    EXPECT_EQ(got.text, "the dog");
    EXPECT_EQ(got.result, 0);
    const std::string long_word(200, 'w');
    // The buffer has 258 usable bytes for a word of 200, so the 0 comes from the length of the
    // word and not from a lack of room.
    EXPECT_EQ(Resolve(long_word, "\xA6\x6D\x01\x02", 260).result, 0) << "a word too long to inflect";
}

}  // namespace
