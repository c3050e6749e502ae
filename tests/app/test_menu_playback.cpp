// Stored-message playback inside a menu (ui/menu.cpp with the language engine's message parser,
// language/getnext.cpp): the elements of a stored message being played press the menu's buttons.
#include <cstring>

#include "frame/buffer.h"
#include "language/getnext.h"
#include "ui/menu_engine_fixture.h"
#include "ui/prompts.h"

using namespace menu_test;
using namespace menu_engine_test;
using ui::KeyAt;
using ui::MenuItem;
using ui::MenuTab;

namespace {

// Elements of a stored message being played press the buttons the menu has.
TEST_F(MenuTest, StoredMessagePlaybackPressesButtons) {
    // clang-format off
    static const MenuItem kYesNo[] = {
        {Exit,   -1, 1, KeyAt(1, 5), 9,               ui::PROMPT_NO},
        {Exit,   -1, 1, KeyAt(1, 3), 9,               ui::PROMPT_YES},
        {Record, -1, 1, KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_FILL},
    };
    static const MenuItem kOnlyOk[] = {{Exit, -1, 1, KeyAt(1, 4), 9, ui::PROMPT_OK}};
    // clang-format on
    static const MenuTab kYesNoTab{1047, kYesNo}, kOkTab{1049, kOnlyOk};
    struct Case {
        const MenuTab* tab;
        int count;
        std::vector<uint8_t> message;
        int pressed;         // exit prompt
        int record_calls;    // presses of the Record item
        bool buzz;
    } cases[] = {
        {&kYesNoTab, 3, {0xA4, 45}, ui::PROMPT_YES, 0, false},
        {&kYesNoTab, 3, {0xA4, 112}, ui::PROMPT_NO, 0, false},
        {&kYesNoTab, 3, {0xA5, 88, 0x24, 0xA4, 45}, ui::PROMPT_YES, 1, false},   // key 0x23, then OK
        {&kOkTab, 1, {0xA4, 112}, 0, 0, true},                                   // no Cancel or NO
        {&kOkTab, 1, {0xA5, 88, 0x01}, 0, 0, true},                              // no item at 0x00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.message));
        g_calls.clear();
        g_exit_prompt = 0;
        language::msgParser.PlayingMessage = static_cast<char*>(frame::BufAlloc(1, 64));
        memcpy(language::msgParser.PlayingMessage, c.message.data(), c.message.size());
        language::msgParser.PlayPosition = 0;
        auto buzzes = [this] {
            const std::string t = Trace();
            int n = 0;
            for (size_t at = t.find("tone rasp"); at != std::string::npos; at = t.find("tone rasp", at + 1)) ++n;
            return n;
        };
        const int buzz_before = buzzes();
        StartLogic([&c] { ui::MenuRun(c.tab, c.count, 0, 0, 1, 0); });
        EXPECT_EQ(g_exit_prompt, c.pressed);
        int records = 0;
        for (const Call& call : g_calls) records += call.action != ui::MENU_DRAW;
        EXPECT_EQ(records, c.record_calls);
        EXPECT_EQ(language::msgParser.PlayingMessage, nullptr) << "playback ended and gave its buffer back";
        EXPECT_EQ(buzzes() - buzz_before, c.buzz ? 1 : 0);
        if (!LogicDone()) {
            EXPECT_EQ(c.pressed, 0);
            Post(0);
        }
        ASSERT_TRUE(LogicDone());
        if (language::msgParser.PlayingMessage) frame::BufFree(&language::msgParser.PlayingMessage);
    }
}

// A stored key press inside a menu touches the menu's key at that place, whatever layout the
// page or the icon-sequence grid below the menu has.
TEST_F(MenuTest, StoredKeyPressesTouchTheMenuKeyOnEveryLayout) {
    // clang-format off
    static const MenuItem kItems[] = {
        {Exit,   -1, 1, KeyAt(1, 3), 9,               ui::PROMPT_OK},
        {Record, -1, 1, KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_FILL},
    };
    // clang-format on
    static const MenuTab kTab{0, kItems};
    for (int spcom : {0, 2}) {
        for (int locations : {1, 2, 3, 4, 5, 6, 7}) {
            SCOPED_TRACE(testing::Message() << "Locations " << locations << " SpCom " << spcom);
            frame::IntSettingSet(frame::status.SpCom, spcom);
            frame::IntSettingSet(frame::status.Locations, locations);
            g_calls.clear();
            const std::vector<uint8_t> message = {0xA5, 88, 0x24, 0xA5, 88, 0x24, 0xA4, 45};
            language::msgParser.PlayingMessage = static_cast<char*>(frame::BufAlloc(1, 64));
            memcpy(language::msgParser.PlayingMessage, message.data(), message.size());
            language::msgParser.PlayPosition = 0;
            StartLogic([] { ui::MenuRun(&kTab, 2, 0, 0, 1, 0); });
            int presses = 0;
            for (const Call& call : g_calls)
                if (call.action != ui::MENU_DRAW) {
                    ++presses;
                    EXPECT_EQ(call.key, KeyAt(2, 3));
                }
            EXPECT_EQ(presses, 2);
            EXPECT_TRUE(LogicDone()) << "the OK element after the key presses ended the menu";
            if (language::msgParser.PlayingMessage) frame::BufFree(&language::msgParser.PlayingMessage);
        }
    }
}

}  // namespace
