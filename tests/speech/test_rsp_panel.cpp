// Recorded speech: the recording panel. "Record Message" records while its key is held and
// closes the panel; "Microphone Volume" steps MicGain within its bounds; "Cancel" records nothing.
#include "speech/Digspch.h"
#include "ui/menu_test_util.h"

namespace {

// Item codes: the item number, with 0x80 for the second cell of a two-cell item.
constexpr int ITEM_RECORD = 0, ITEM_GAIN_DOWN = 1, ITEM_GAIN_UP = 0x81, ITEM_CANCEL = 2;

class RspPanelTest : public menu_test::MenuFixture {
protected:
    std::atomic<int> result_{-1};
    void SetUp() override {
        menu_test::MenuFixture::SetUp();
        root_.add_folder("Storage Card/VOC");
        root_.add_folder("Storage Card/RSP");
        speech::bRspAlawRecording = 0;
        plat::audio_set_backend(plat::AudioBackend::Simulated);
    }
    void Open() {
        StartLogic([this] { result_ = speech::RspRecordPrompt(); });
    }
    std::string Slot0() { return plat::host_path("\\Storage Card\\RSP\\E00.WAV"); }
};

TEST_F(RspPanelTest, HoldingRecordMessageRecordsAndClosesThePanel) {
    Open();
    Post(ITEM_RECORD);
    ASSERT_TRUE(plat::clock_advance(2000));
    EXPECT_EQ(result_.load(), -1) << "still recording while the key is held";
    Post(ui::KEY_RELEASE | ITEM_RECORD);
    ASSERT_TRUE(plat::clock_run_until([this] { return result_.load() >= 0; }, 10000));
    EXPECT_EQ(result_.load(), 1);
    const auto size = std::filesystem::file_size(Slot0());
    EXPECT_GT(size, 56u + 2 * 11025 * 2);   // two seconds and more of 16-bit samples
    EXPECT_LT(size, 56u + 2 * 11025 * 23 / 10);
}

TEST_F(RspPanelTest, CancelAndGainSteps) {
    frame::GlobalSettingSet(frame::Globals.MicGain, 14, 0);
    Open();
    Post(ITEM_GAIN_UP);
    EXPECT_EQ(static_cast<int>(frame::Globals.MicGain), 15);
    Post(ITEM_GAIN_UP);
    EXPECT_EQ(static_cast<int>(frame::Globals.MicGain), 15) << "held at its upper bound";
    Post(ITEM_GAIN_DOWN);
    EXPECT_EQ(static_cast<int>(frame::Globals.MicGain), 14);
    Post(ITEM_CANCEL);
    ASSERT_TRUE(plat::clock_run_until([this] { return result_.load() >= 0; }, 10000));
    EXPECT_EQ(result_.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(Slot0()));
}

}  // namespace
