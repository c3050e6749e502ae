// The editors with nothing above the toolkit installed in their hooks (ui/editor_hooks.h): they
// edit, undo and read sentences on their own, the text entry counts as cancelled, and the short
// forms and prediction's flags come only from the hooks the device services install.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>

#include "device/io.h"
#include "frame/Settings.h"
#include "language/wordpred.h"
#include "ui/Editor.h"
#include "ui/editor_hooks.h"

#include "ui/display_fixture.h"

namespace {

using ui::Editor;

class EditorWithoutHooks : public ui_test::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        // Every hook empty, as in a program that installs none.
        ui::EditorHooks& hooks = ui::EditorUpHooks();
        hooks.~EditorHooks();
        new (&hooks) ui::EditorHooks{};
        ui::EditorsCreate();
        ui::search = ui::SearchState{};
    }
    void TearDown() override {
        ui::EditorsFree();
        ui::search = ui::SearchState{};
        frame::IntSettingSet(frame::status.WpActive, 0);
        device::InstallEditorHooks();
        DisplayFixture::TearDown();
    }
    static std::string Text(const Editor* ed) { return std::string(ed->m_pText, static_cast<size_t>(ed->m_iTextLen)); }
    static void Put(Editor* ed, const std::string& text, int caret) {
        static std::array<int, 256> widths = [] {
            std::array<int, 256> w{};
            w.fill(5);
            return w;
        }();
        ed->m_piCharWidth = widths.data();
        ui::EditorClear(ed);
        ui::EditorInsertText(ed, text.c_str(), 1);
        ui::EditorFreeUndo(ed);
        ui::EditorSetSelection(ed, caret, caret);
    }
};

TEST_F(EditorWithoutHooks, TheEditorsEditUndoAndReadAlone) {
    Editor* ed = ui::edState.workspace;
    frame::IntSettingSet(frame::status.WpActive, 1);   // an undo step then asks prediction too
    language::wpState.bTextAdded = 0;
    Put(ed, "", 0);
    ui::EditorAddText(ed, "Hello ");
    ui::EditorNewUndoStep(ed);
    ui::EditorAddText(ed, "world");
    EXPECT_EQ(Text(ed), "Hello world");
    EXPECT_EQ(language::wpState.bTextAdded, 0) << "prediction is told only through its hook";
    ui::EditorUndo(ed);
    EXPECT_EQ(Text(ed), "Hello ");

    // Without the short forms every full stop after a word ends a sentence.
    Put(ed, "Mr. Smith went home. Then", 0);
    ui::CaretNextSentence(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 4);
    int start = -1, length = -1;
    ui::EditorSetSelection(ed, 6, 6);
    ASSERT_EQ(ui::FindSentenceEnd(ed, &start, &length), 1);
    EXPECT_EQ(std::string(ed->m_pText + start, static_cast<size_t>(length)), "Smith went home.");

    // The text entry answers Cancel: no search text is asked for.
    EXPECT_EQ(ui::EditorSearchDialog(ed, 64, 1), 0);

    // The device services' hooks bring the short forms and prediction's flags back.
    device::InstallEditorHooks();
    Put(ed, "Mr. Smith went home. Then", 0);
    ui::CaretNextSentence(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 21);
    ui::EditorAddText(ed, "x");
    EXPECT_EQ(language::wpState.bTextAdded, 1);
}

}  // namespace
