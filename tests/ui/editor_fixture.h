// The fixture of the editor model's tests (tests/ui/test_editor.cpp, and the added text with
// prediction and the notebook of tests/app): the editors made on the display and freed after,
// and text put in with every character 5 pixels wide.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ui/Editor.h"
#include "ui/display_fixture.h"

namespace editor_test {

using ui::Editor;

class EditorModel : public ui_test::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        ui::EditorsCreate();
    }
    void TearDown() override {
        ui::EditorsFree();
        DisplayFixture::TearDown();
    }
    static std::string Text(const Editor* ed) { return std::string(ed->m_pText, static_cast<size_t>(ed->m_iTextLen)); }
    // n lines of width - 2 letters, each ended by CR LF (so every line starts where it is made to).
    static std::string Lines(int n, int width, char letter = 'x') {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::string(static_cast<size_t>(width - 2), letter) + "\r\n";
        return s;
    }
    // Every character 5 pixels wide: a line of 100 fits the message window.
    static const int* Narrow() {
        static std::array<int, 256> widths = [] {
            std::array<int, 256> w{};
            w.fill(5);
            return w;
        }();
        return widths.data();
    }
    static void Put(Editor* ed, const std::string& text, int caret) {
        ed->m_piCharWidth = Narrow();
        ui::EditorClear(ed);
        ui::EditorInsertText(ed, text.c_str(), 1);
        ui::EditorFreeUndo(ed);
        ui::EditorSetSelection(ed, caret, caret);
    }
};

}  // namespace editor_test
