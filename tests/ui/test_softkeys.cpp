// The soft key pad's key geometry and the Tools key's definition file.
#include <gtest/gtest.h>

#include "ui/SoftKeys.h"

namespace {

struct PadRunning : ::testing::Test {
    // SoftKeyAtPoint answers only while the pad runs and is not closing: Run sets the running
    // flag; a close request alone leaves it.
    void SetUp() override { ui::SoftKeyPad().Reset(); }
};

TEST_F(PadRunning, APointOfThePadIsTheKeyOfItsRowAndNothingOutside) {
    // Without a running pad every point is outside.
    EXPECT_EQ(ui::SoftKeyAtPoint(10, 10), -1);
    const struct {
        int x, y, position;
    } cases[] = {
        {0, 0, 0},  {108, 15, 0},   // above the first key's top (146 - 130) still the Tools key
        {50, 106, 0}, {50, 107, 16}, {50, 197, 16}, {50, 198, 32}, {50, 288, 32}, {50, 289, 48},
        {50, 395, 48},              // below the last key everything is user key 3
        {-1, 50, -1}, {109, 50, -1}, {50, -1, -1}, {50, 396, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(ui::SoftKeyPadPosition(c.x, c.y), c.position);
        EXPECT_EQ(ui::SoftKeyAtPoint(c.x, c.y), -1) << "the pad is not running";
    }
}

TEST(ToolsKeyDef, TheFileGivesLabelAndColourAndADamagedPartKeepsItsDefault) {
    const uint32_t def = ui::TOOLS_KEY_DEFAULT_COLOUR;
    const std::string label34(34, 'x'), label35(35, 'y');
    const struct {
        const char* name;
        std::string text;
        std::string label;
        uint32_t colour;
        bool problem;
    } cases[] = {
        {"empty file", "", "TOOLBOX", def, false},
        {"label only", "Tools\r\n", "Tools", def, false},
        {"red with the flag", "Tools\r\n255,0,0,1\r\n", "Tools", 0x800000FFu, false},
        {"blue without the flag, LF only", "T\n0,0,255,0", "T", 0x00FF0000u, false},
        {"empty first line keeps the default label", "\r\n0,255,0,0\r\n", "TOOLBOX", 0x0000FF00u, false},
        {"34 characters show as 32", label34 + "\r\n", std::string(32, 'x'), def, false},
        {"35 characters are refused", label35 + "\r\n", "TOOLBOX", def, true},
        {"a colour above 255", "T\r\n256,0,0,1\r\n", "T", def, true},
        {"a negative colour", "T\r\n-1,0,0,0\r\n", "T", def, true},
        {"a flag of 2", "T\r\n1,2,3,2\r\n", "T", def, true},
        {"three numbers", "T\r\n1,2,3\r\n", "T", def, true},
        {"words", "T\r\nred,green,blue,1\r\n", "T", def, true},
        {"something after the flag", "T\r\n1,2,3,1 x\r\n", "T", def, true},
        {"a third line is not read", "T\r\n1,2,3,0\r\ngarbage\r\n", "T", 0x00030201u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        const ui::ToolsKeyDef got = ui::ParseToolsKeyDef(c.text, &problem);
        EXPECT_EQ(got.label, c.label);
        EXPECT_EQ(got.colour, c.colour);
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
}

TEST(SoftKeyCodes, PositionsAndCodesConvertBothWays) {
    const struct {
        int position, code;
    } cases[] = {{16, 232}, {32, 233}, {48, 234}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui::SoftKeyCodeOfPosition(c.position), c.code);
        EXPECT_EQ(ui::SoftKeyPositionOfCode(c.code), c.position);
    }
    EXPECT_EQ(ui::SoftKeyCodeOfPosition(0), ui::HW_TOOLS_KEYCODE);
}

}  // namespace
