// The user keys menu (storing, Cancel, Clear and its undo), the Clear key's undo text, and the
// Tools key's picture of the device image on the pad's key.
#include <gtest/gtest.h>

#include <string>

#include "image/PicDispatchDecoder.h"
#include "image/PicError.h"
#include "image/PicImage.h"
#include "image/PicPixelFormat.h"
#include "frame/buffer.h"
#include "platform/files.h"
#include "device/SoftKeys.h"
#include "ui/prompts.h"
#include "vocab/dbase.h"

#include "ui/menu_test_util.h"

namespace {

// Item indexes of the menu.
constexpr int kKey1 = 0, kKey2 = 1, kAssign = 3, kLabel = 5, kClear = 7, kCancel = 8, kOk = 9;

struct Contents {
    std::string message, label;
    uint32_t colour;
    bool operator==(const Contents&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Contents& c) {
    return out << "\"" << c.message << "\" label \"" << c.label << "\" colour " << std::hex << c.colour;
}

Contents KeyContents(int code) {
    char* message = nullptr;
    char label[ui::KEY_LABEL_SIZE] = "";
    uint32_t colour = 0;
    const int length = device::SoftKeyContents(code, &message, nullptr, label, &colour);
    Contents c{length > 0 && message ? std::string(message, static_cast<size_t>(length)) : "", label, colour};
    frame::BufFree(&message);
    return c;
}

class UserKeysMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        vocab::DbInitMemory(1);
        device::SoftKeySetContents(device::UDK1_KEYCODE, "hello", "Greeting", "", 0x000000FF);
        device::SoftKeySetContents(device::UDK2_KEYCODE, "", "", "", 0xFFFFFF);
    }
    void TearDown() override {
        EndLogic();
        vocab::DbFreeMemory();
        MenuFixture::TearDown();
    }
    void Open() {
        StartLogic([] { device::UserKeysMenu(); });
        ASSERT_EQ(ui::MenuItemCount(), 10);
    }
    // Types a text and Return into the text entry that an item opened.
    void Enter(const std::string& text, int erase = 0) {
        for (int i = 0; i < erase; ++i) Type(8);
        for (unsigned char c : text) Type(c);
        Type(13);
    }
    int ClearKeyText() const { return ui::MenuCurrentTable()->menu_ptr[kClear].text; }
};

TEST_F(UserKeysMenu, ChoosingAnotherKeyStoresTheEditsAndCancelDropsOnlyTheSelectedKeys) {
    Open();
    Post(kLabel);
    Enter("Hi", 8);                 // key 1's label "Greeting" becomes "Hi"
    EXPECT_EQ(KeyContents(device::UDK1_KEYCODE).label, "Greeting") << "nothing is stored before another key is chosen";
    Post(kKey2);                    // stores key 1
    EXPECT_EQ(KeyContents(device::UDK1_KEYCODE), (Contents{"hello", "Hi", 0x000000FF}));
    Post(kAssign);
    Enter("bye");                   // key 2's message, not stored: Cancel follows
    Post(kCancel);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(KeyContents(device::UDK1_KEYCODE), (Contents{"hello", "Hi", 0x000000FF}));
    EXPECT_EQ(KeyContents(device::UDK2_KEYCODE).message, "");
    EXPECT_STREQ(static_cast<const char*>(frame::status.Udk2), "");
}

TEST_F(UserKeysMenu, OkStoresTheSelectedKey) {
    Open();
    Post(kKey2);
    Post(kAssign);
    Enter("good morning");
    Post(kLabel);
    Enter("AM");
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(KeyContents(device::UDK2_KEYCODE), (Contents{"good morning", "AM", 0xFFFFFF}));
    EXPECT_STREQ(static_cast<const char*>(frame::status.Udk2), "good morning");
    EXPECT_EQ(KeyContents(device::UDK1_KEYCODE), (Contents{"hello", "Greeting", 0x000000FF}));
}

TEST_F(UserKeysMenu, ClearEmptiesTheKeyAndItsUndoBringsItBackUntilTheNextChange) {
    // (presses after opening) -> what OK stores for key 1, and the Clear key's text before OK.
    const uint32_t blue_filled = 0x800000FFu;
    const struct {
        const char* what;
        std::vector<int> presses;
        Contents stored;
        int clear_text;
    } cases[] = {
        {"clear", {kClear}, {"", "", 0xFFFFFF}, ui::PROMPT_UNDO_CLEAR_KEY_CONTENTS},
        {"clear and undo", {kClear, kClear}, {"hello", "Greeting", blue_filled}, 159},
        {"clear, undo, clear", {kClear, kClear, kClear}, {"", "", 0xFFFFFF}, ui::PROMPT_UNDO_CLEAR_KEY_CONTENTS},
        // Choosing a key stores the cleared key; the undo is no longer offered.
        {"clear, then key 1 again", {kClear, kKey1}, {"", "", 0xFFFFFF}, 159},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device::SoftKeySetContents(device::UDK1_KEYCODE, "hello", "Greeting", "", blue_filled);
        Open();
        EXPECT_EQ(ClearKeyText(), 159);
        for (int press : c.presses) Post(press);
        EXPECT_EQ(ClearKeyText(), c.clear_text);
        Post(kOk);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(KeyContents(device::UDK1_KEYCODE), c.stored);
    }
    // The next run starts with Clear.
    Open();
    EXPECT_EQ(ClearKeyText(), 159);
    Post(kCancel);
}

TEST_F(UserKeysMenu, ClearKeepsTheColoursFlagAndAChangeEndsTheUndo) {
    device::SoftKeySetContents(device::UDK1_KEYCODE, "hello", "Greeting", "", 0x800000FFu);
    Open();
    Post(kClear);
    Post(kAssign);
    Enter("bye");
    EXPECT_EQ(ClearKeyText(), 159) << "after another change the key clears again";
    Post(kClear);   // clears the new message: the first clear's undo does not come back
    Post(kClear);   // undoes only that
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    // White with the fill flag kept; the label stays cleared.
    EXPECT_EQ(KeyContents(device::UDK1_KEYCODE), (Contents{"bye", "", 0x80FFFFFFu}));
}

TEST(ClearUndoText, EveryLanguageHasItsOwnUndoTextOnTheClearKey) {
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
        SCOPED_TRACE(language);
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
        const std::string undo = ui::TXT[ui::PROMPT_UNDO_CLEAR_KEY_CONTENTS], clear = ui::TXT[159];
        EXPECT_FALSE(undo.empty());
        EXPECT_NE(undo, clear);
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

// ---------------------------------------------------------------- the Tools key's picture

class ToolsKeyPicture : public ui_test::DisplayFixture {};

TEST_F(ToolsKeyPicture, TheImagesPictureLoadsAndThePadsToolsKeyShowsIt) {
    // The picture of the device image (the test root's System folder is a copy of it).
    PicMemImage picture;
    try {
        PicMemImage decoded;
        PicDispatchDecoder decoder;
        decoder.DecodeFile(plat::host_path(device::TOOLS_KEY_PICTURE).c_str(), decoded, PicPixelFormat());
        picture.CreateCopy(decoded, PicFormat("A8R8G8B8"));
    } catch (const PicTextException& e) {
        FAIL() << e.GetMessage();
    }
    ASSERT_EQ(picture.GetWidth(), 74);
    ASSERT_EQ(picture.GetHeight(), 62);
    auto alpha = [&](int x, int y) { return picture.GetLine(y)[x * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << "a transparent corner lets the key's colour show";
    EXPECT_EQ(alpha(36, 45), 255) << "the box is opaque";

    // On the pad's Tools key (transparent by default): the box's red where the picture is
    // opaque, the key's colour in its transparent corner.
    device::SoftKeyPad().Reset();
    device::DrawSoftKey(device::HW_TOOLS_KEYCODE, 0, nullptr);
    const ui::KeyBandOffsets& off = ui::KeyOffsets(1);
    const int x = ui::KEY_GRID_LEFT + off.icon_x, y = ui::KEY_GRID_TOP + off.icon_y[frame::status.LabelsOnTop ? 1 : 0];
    const uint32_t box = menu_test::Px(x + 36, y + 45);
    EXPECT_EQ(box, menu_test::C(0x2030D0)) << std::hex << box;
    device::SoftKeyPad().Reset();
}

}  // namespace
