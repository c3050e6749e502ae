// Erasing icon sequences and mid-sequence categories (vocab/store_erase.cpp): a preset erase
// takes the record, its recording and its dynamic-activity link; a category record is replaced
// only when the new look fits and is removed when the look is plain.
#include <fstream>
#include <string>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "language/sequicon.h"
#include "speech/Digspch.h"
#include "vocab/keys.h"
#include "vocab/storemode.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

struct StoreErase : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        frame::IntSettingSet(frame::status.Locations, 1);
        LoadAreaKeys();
        plat::create_directory("\\Storage Card\\RSP");
        plat::create_directory("\\Storage Card\\RSP\\1");
    }
    static void Sequence(const Key& icons) {
        language::seqState.SeqLength = static_cast<int>(icons.size());
        for (size_t i = 0; i < icons.size(); ++i) language::seqState.SeqBuffer[i] = icons[i];
    }
    static std::string Wav(const Key& icons) { return device::RspFilePath(icons.data(), static_cast<int>(icons.size()), 'M'); }
    static void FillSeqArea() {
        int n = 0;
        for (int size : {8000, 1000, 100, 10, 1})
            for (;; ++n)
                if (Put(SEQ_AREA, {0x90, static_cast<uint8_t>(n / 200), static_cast<uint8_t>(n % 200)},
                        std::string(static_cast<size_t>(size), 'f')) == DB_FULL)
                    break;
    }
};

TEST_F(StoreErase, APresetEraseTakesRecordRecordingAndLinkAtOnce) {
    const Key seq = {3, 7};
    ASSERT_EQ(Put(SEQ_AREA, seq, "hello"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {3, 7, 9}, "longer"), DB_OK);
    ASSERT_EQ(Put(SPELL_AREA, {'0', 3, 7}, "\x05"), DB_OK);
    Write(Wav(seq), "RIFF");
    Sequence(seq);
    EraseStoredKeyPreset(1);
    EXPECT_EQ(Find(SEQ_AREA, seq) & 2, 0);
    EXPECT_EQ(Get(SEQ_AREA, {3, 7, 9}), "longer") << "a longer sequence stays";
    EXPECT_EQ(Find(SPELL_AREA, {'0', 3, 7}) & 2, 0);
    EXPECT_FALSE(Exists(Wav(seq)));

    // A sequence that holds nothing: nothing is deleted.
    Write(Wav({3}), "RIFF");
    ASSERT_EQ(Put(SPELL_AREA, {'0', 3}, "\x05"), DB_OK);
    Sequence({3});
    EraseStoredKeyPreset(1);
    EXPECT_TRUE(Exists(Wav({3})));
    EXPECT_EQ(Find(SPELL_AREA, {'0', 3}) & 2, 2);
}

TEST_F(StoreErase, ACategoryIsReplacedOnlyWhenItFitsAndRemovedWhenPlain) {
    const int icon = 1;
    ASSERT_GE(IconKeyLocation(icon), 0);
    const uint8_t partial[] = {2, static_cast<uint8_t>(icon)};
    const Key key = {MID_SEQ_CATEGORY_KEY, 2, static_cast<uint8_t>(icon)};
    const uint32_t plain = IconKeyColour(icon, 0);

    ASSERT_EQ(MidSeqSave(partial, 2, "DOG", "animals", plain), DB_OK);
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(SEQ_AREA, key.data(), 3, &info));
    EXPECT_EQ(info.message, "");

    // A full area keeps the old look.
    FillSeqArea();
    EXPECT_EQ(MidSeqSave(partial, 2, "CAT", std::string(32, 'l').c_str(), 0x123456), DB_FULL);
    char label[DB_MAX_LABEL + 1] = {}, iconName[DB_MAX_ICON_NAME + 1] = {};
    ASSERT_GE(DbReadRecord(SEQ_AREA, key.data(), 3, {.iconName = iconName, .label = label}), 0);
    EXPECT_STREQ(label, "animals");
    EXPECT_STREQ(iconName, "DOG");

    // No icon, no label and the plain colour (the mark bits do not count): no record.
    EXPECT_EQ(MidSeqSave(partial, 2, "", "", plain | 0x12000000u), DB_OK);
    EXPECT_EQ(Find(SEQ_AREA, key) & 2, 0);
    // A colour of its own is a look.
    EXPECT_EQ(MidSeqSave(partial, 2, "", "", (plain ^ 0xFF) & 0xFFFFFF), DB_OK);
    EXPECT_EQ(Find(SEQ_AREA, key) & 2, 2);
    // A partial sequence has at most four icons.
    const uint8_t five[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(MidSeqSave(five, 5, "X", "", plain), DB_BAD_KEY);
}

}  // namespace

namespace {

// Store mode's selection and save on the global sequence.
struct StoreMode : StoreErase {
    static int Select(int mode, const Key& icons) {
        Sequence(icons);
        StoreState = StoreStateT{};
        return StoreSelectSequence(mode, 1);
    }
    static void SetMessage(const std::string& m) {
        snprintf(StoreState.message, sizeof StoreState.message, "%s", m.c_str());
        StoreState.messageLen = static_cast<int>(m.size());
    }
};

TEST_F(StoreMode, ASequenceThatWouldHideOrBeHiddenIsRefused) {
    ASSERT_EQ(Put(SEQ_AREA, {4}, "four"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {5, 6, 7}, "long"), DB_OK);
    struct Case {
        int mode;
        Key icons;
        int ready;
    } cases[] = {
        {0, {4, 1}, 0},      // a stored prefix would hide it
        {0, {5, 6}, 0},      // it would hide a longer sequence
        {0, {8, 9}, 1},      // a new sequence
        {1, {8, 9}, 0},      // EDIT on a sequence that holds nothing
        {1, {5, 6, 7}, 1},   // EDIT on a stored one
        {0, {4}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Select(c.mode, c.icons), c.ready) << c.mode << " " << c.icons.size();
    ASSERT_EQ(Select(1, {5, 6, 7}), 1);
    EXPECT_STREQ(StoreState.message, "long");
}

TEST_F(StoreMode, SavingReplacesOnlyWhatFitsAndDropsFontAndPrediction) {
    const Key seq = {8, 9};
    const uint8_t font[4] = {1, 2, 3, 4}, ppred[2] = {5, 6};
    ASSERT_EQ(DbWriteRecord(SEQ_AREA, seq.data(), 2,
                            {.message = "old", .messageLen = 3, .recorded = 1, .fontDef = font, .ppred = ppred, .markA = 1, .markB = 1}),
              DB_OK);
    Write(Wav(seq), "RIFF-old");
    ASSERT_EQ(Select(1, seq), 1);
    EXPECT_EQ(StoreState.recordedType, 1);
    // Computer speech in a full area: nothing changes, the recording stays.
    StoreState.recordedType = 0;
    SetMessage(std::string(5000, 'n'));
    FillSeqArea();
    EXPECT_EQ(StoreSave(), 0);
    EXPECT_EQ(Get(SEQ_AREA, seq), "old");
    EXPECT_TRUE(Exists(Wav(seq)));
    // A message that fits: the recording goes after the write, the marks stay.
    SetMessage("new");
    EXPECT_EQ(StoreSave(), 1);
    EXPECT_EQ(Get(SEQ_AREA, seq), "new");
    EXPECT_FALSE(Exists(Wav(seq)));
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(SEQ_AREA, seq.data(), 2, &info));
    int recorded = -1, markA = 0, markB = 0;
    uint8_t got_font[4] = {}, got_pred[2] = {};
    ASSERT_GE(DbReadRecord(SEQ_AREA, seq.data(), 2, {.recorded = &recorded, .fontDef = got_font, .ppred = got_pred, .markA = &markA, .markB = &markB}), 0);
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(markA + markB, 2);
    EXPECT_EQ(got_font[0] | got_font[3], 0) << "no font definition";
    EXPECT_EQ(got_pred[0] | got_pred[1], 0) << "no prediction part";
}

TEST_F(StoreMode, AnEmptiedMessageErasesAStoredSequenceOnly) {
    ASSERT_EQ(Put(SEQ_AREA, {8, 9}, "gone"), DB_OK);
    ASSERT_EQ(Select(1, {8, 9}), 1);
    SetMessage("");
    EXPECT_EQ(StoreSave(), 1);
    EXPECT_EQ(Find(SEQ_AREA, {8, 9}) & 2, 0);
    {
        std::ifstream f(trace_path_);
        const std::string trace((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(trace.find("store erased"), std::string::npos);
    }
    // A new sequence with nothing in it stores nothing.
    ASSERT_EQ(Select(0, {10, 11}), 1);
    EXPECT_EQ(StoreSave(), 1);
    EXPECT_EQ(Find(SEQ_AREA, {10, 11}) & 2, 0);
}

}  // namespace
