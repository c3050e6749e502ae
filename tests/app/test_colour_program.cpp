// The background chooser of a screen without the colour mixer (ui/colour.cpp) hands over to the
// prediction list's palette (language/wp_menu.cpp).
#include <string>

#include "ui/colour_fixture.h"

using namespace colour_test;

namespace {

TEST_F(ColourTest, WithoutTheMixerTheBackgroundChooserHandsOverToThePredictionColours) {
    frame::ColorScreen = 0;
    StartBackgroundChooser(1, 5, 6);
    EXPECT_FALSE(LogicDone());
    Post(4);   // the palette chooser's Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(back_, 5u);
    EXPECT_EQ(text_, 6u);
    EXPECT_NE(Trace().find("wp palette cancel"), std::string::npos);
}

}  // namespace
