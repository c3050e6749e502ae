// The editor model with prediction, the notebook and the system message installed
// (language/wordpred.cpp, apps/notebook.cpp, language/function.cpp): a full notebook says so, added
// text sets prediction's flags, and a locked notebook takes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "apps/notebook.h"
#include "frame/Settings.h"
#include "language/wordpred.h"
#include "platform/trace.h"
#include "ui/texts.h"
#include "ui/Editor.h"
#include "ui/editor_fixture.h"

namespace {

using ui::Editor;

class EditorModel : public editor_test::EditorModel {
protected:
    void TearDown() override {
        apps::bNotebookReadOnly = 0;
        editor_test::EditorModel::TearDown();
    }
};

// A notebook insertion that does not fit fills the notebook exactly; the rest is lost with the
// error buzz and the message naming the capacity.
TEST_F(EditorModel, AFullNotebookTakesWhatFitsAndSaysSo) {
    Editor* nb = ui::edState.notebook;
    memset(nb->m_pText, 'n', ui::NOTEBOOK_MAX_LEN - 2);
    nb->m_pText[ui::NOTEBOOK_MAX_LEN - 2] = 0;
    ui::EditorTextChanged(nb);
    ui::SetScreenLanguage(ui::ScreenLanguage, 0);
    plat::trace_open(root_.file("trace.txt"));
    ui::EditorAddText(nb, "xyz");
    plat::trace_close();
    EXPECT_EQ(nb->m_iTextLen, ui::NOTEBOOK_MAX_LEN);
    EXPECT_EQ(std::string(nb->m_pText + ui::NOTEBOOK_MAX_LEN - 3), "nxy");
    const std::string trace = root_.read("trace.txt");
    EXPECT_NE(trace.find("sysmsg set \"Maximum text length is 1000000\""), std::string::npos);
}

// Output text: French turns '_' into the no-break space; the word-ended flag follows the last
// byte; select mode ends; a locked notebook takes nothing.
TEST_F(EditorModel, AddedTextSetsThePredictionFlagsAndRespectsALockedNotebook) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "", 0);
    struct Case {
        const char* text;
        int ended;
    } cases[] = {{"word", 0}, {"word ", 1}, {"end.", 1}, {"it'", 0}, {"re-", 0}, {"x\r", 1}};
    for (const Case& c : cases) {
        ui::EditorAddText(ed, c.text);
        EXPECT_EQ(language::wpState.bWordEnded, c.ended) << c.text;
        EXPECT_EQ(language::wpState.bTextAdded, 1);
    }
    Put(ed, "", 0);
    frame::IntSettingSet(frame::status.Language, 2);
    ui::EditorAddText(ed, "a_b");
    EXPECT_EQ(Text(ed), "a\xA0" "b");

    frame::StringSettingSet(frame::status.CrntNotebook, "Diary");
    ui::edState.crntedit = ui::edState.notebook;
    apps::bNotebookReadOnly = 1;
    EXPECT_TRUE(ui::EditorIsReadOnly());
    ui::EditorAddText(ui::edState.notebook, "no");
    EXPECT_EQ(ui::edState.notebook->m_iTextLen, 0);
    ui::edState.crntedit = ui::edState.workspace;
    EXPECT_FALSE(ui::EditorIsReadOnly()) << "only while the notebook is current";
}

}  // namespace
