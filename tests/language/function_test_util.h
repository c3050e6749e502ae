// The fixture of the dispatcher's tests: the menu tests' fixture (display, trace, virtual clock
// with the timer thread) with the dispatcher's own state reset, and the trace lines one call
// adds.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "frame/buffer.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/wp_displ.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "ui/menu_test_util.h"
#include "ui/status.h"

namespace function_test {

class FunctionFixture : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ui::EditorsCreate();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        root_.add_folder("Storage Card/VOC/Default");
        language::ReloadTools();
        language::CancelSystemMessage();
        language::HideSystemMessage();
        Reset();
    }
    void TearDown() override {
        // A recording a function started to play ends, and its thread is joined, before the
        // next test.
        speech::RspPlayStop();
        speech::RspWaitIdle(2000);
        Reset();
        language::ReloadTools();
        language::HideSystemMessage();
        frame::GlobalSettingSet(frame::Globals.SystemLock, 0, 0);
        frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);
        ui::edState.crntedit = ui::edState.workspace;
        ui::EditorsFree();
        MenuFixture::TearDown();
    }
    static void Reset() {
        language::msgParser.CurrentCode = language::msgParser.CurrentChar = language::msgParser.PreviousCode = 0;
        language::msgParser.ElementArgs[0] = language::msgParser.ElementArgs[1] = 0;
        language::msgParser.ElementParam[0] = 0;
        language::msgParser.PlayingMessage = nullptr;
        language::msgParser.PlayPosition = 0;
        language::TextUnit = 0;
        language::wpDisplay.bPredListShown = 0;
        ui::edState.edit_unit_mode = 0;
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
    }
    // Carries out a code with the argument bytes and parameter given.
    static int Run(int code, int interactive = 1, int arg = 0, const char* param = "", int arg2 = 0) {
        language::FunctionCall call{.code = static_cast<uint8_t>(code),
                                    .args = {static_cast<uint8_t>(arg), static_cast<uint8_t>(arg2)},
                                    .param = param};
        return language::ExecuteFunction(call, interactive);
    }
    // Makes text the stored message being played, from its start.
    static void PlayMessage(const char* text) {
        if (language::msgParser.PlayingMessage) frame::BufFree(&language::msgParser.PlayingMessage);
        language::msgParser.PlayingMessage = static_cast<char*>(frame::BufAlloc(1, 64));
        snprintf(language::msgParser.PlayingMessage, 64, "%s", text);
        language::msgParser.PlayPosition = 0;
    }
    // The trace lines f adds, of the kinds given (all lines with none given).
    std::string Traced(const std::function<void()>& f, std::initializer_list<const char*> kinds = {}) {
        const size_t before = Trace().size();
        f();
        std::istringstream in(Trace().substr(before));
        std::string out;
        for (std::string line; std::getline(in, line);) {
            bool take = kinds.size() == 0;
            for (const char* k : kinds) take = take || line.rfind(k, 0) == 0;
            if (take) out += line + "\n";
        }
        return out;
    }
};

}  // namespace function_test
