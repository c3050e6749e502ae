// The voice menu ("SPEECH MENU"): the voice, pitch, rate, range and volume settings of the
// running synthesizer's main and prompt voice, a test sentence, and the choice of synthesizer.
// Each change stops speech, is held to the item's range and is applied at once.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "platform/trace.h"
#include "speech.h"
#include "synth.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace speech {

namespace {

using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

constexpr int kInstalledSynths = 3;

// The voice the menu modifies (0 main, 1 prompt) and whether the user voice may be defined.
int menu_voice = 0;
int definition_mode = 0;

frame::IntSetting& builtin(frame::IntSetting& main, frame::IntSetting& prompt) { return menu_voice ? prompt : main; }

// The settings each item steps, by the synthesizer the menu was opened for.
frame::IntSetting& voice_setting() {
    switch (static_cast<int>(frame::status.Synth)) {
    case 1: return frame::status.SapiMainVoice;
    case 2: return builtin(frame::status.AcaMainVoice, frame::status.AcaPromptVoice);
    default: return builtin(frame::status.BuiltinMainVoice, frame::status.BuiltinPromptVoice);
    }
}
frame::IntSetting& pitch_setting() {
    switch (static_cast<int>(frame::status.Synth)) {
    case 1: return frame::status.SapiMainVolume;   // the SAPI voices' item sets their volume
    case 2: return builtin(frame::status.AcaMainPitch, frame::status.AcaPromptPitch);
    default: return builtin(frame::status.BuiltinMainPitch, frame::status.BuiltinPromptPitch);
    }
}
frame::IntSetting& rate_setting() {
    switch (static_cast<int>(frame::status.Synth)) {
    case 1: return frame::status.SapiMainSpeed;
    case 2: return builtin(frame::status.AcaMainSpeed, frame::status.AcaPromptSpeed);
    default: return builtin(frame::status.BuiltinMainSpeed, frame::status.BuiltinPromptSpeed);
    }
}
frame::IntSetting& range_setting() { return builtin(frame::status.BuiltinMainRange, frame::status.BuiltinPromptRange); }
frame::IntSetting& volume_setting() { return builtin(frame::status.AcaMainVolume, frame::status.AcaPromptVolume); }

void show_number(int key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

// A change: speech stops, the value is held to [low, high], the voice is applied and the
// menu's values are drawn again.
void change(frame::IntSetting& setting, int value, int low, int high) {
    SpeechStop();
    frame::IntSettingSet(setting, std::clamp(value, low, std::max(low, high)));
    VoiceApply(menu_voice, 0);
    ui::MenuDrawAll(0);
}

int step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

void VoiceToModifyOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) {
        menu_voice = action == ui::MENU_INCREASE ? 1 : 0;
        ui::MenuDrawAll(0);
        return;
    }
    ui::MenuShowValue(key, ui::TXT[menu_voice ? ui::PROMPT_PROMPT_VOICE : ui::PROMPT_MAIN_VOICE]);
}

// The Voice item names the voice of the synthesizer the Synth setting chooses, also one the
// menu has just chosen and that starts only when the menu ends; where there is no voice to
// name it says why.
std::string voice_name(int v) {
    switch (static_cast<int>(frame::status.Synth)) {
    case 1: {
        const int count = SapiListVoices();
        if (count <= 0) return ui::TXT[ui::PROMPT_NO_VOICES_AVAILABLE];
        return SapiVoiceName(std::clamp(v, 0, count - 1));
    }
    case 2:
        // The server's voices are known once it runs; until then only whether there is one.
        if (AcapelaVoiceCount() > 0) return AcapelaVoiceName(v);
        if (synthState.ActiveSynth == 2 || !AcapelaServerAvailable()) return ui::TXT[ui::PROMPT_NO_SPEECH_SERVER];
        return ui::TXT[ui::PROMPT_VOICES_AFTER_OK];
    default: return ui::TXT[ui::PROMPT_FIRST_VOICE_NAME + std::clamp(v, 0, USER_VOICE)];
    }
}

void VoiceOption(int action, int key, const MenuItem*) {
    frame::IntSetting& setting = voice_setting();
    const int now = setting;
    if (action == ui::MENU_DRAW) {
        ui::MenuShowValue(key, voice_name(now).c_str());
        return;
    }
    const int wanted = now + step(action);
    switch (static_cast<int>(frame::status.Synth)) {
    case 1: change(setting, wanted, 0, SapiVoiceCount() - 1); break;
    case 2: change(setting, wanted, 0, AcapelaVoiceCount() - 1); break;
    default:
        // The user voice is chosen and left only in the definition mode.
        if (!definition_mode && now >= USER_VOICE && action == ui::MENU_DECREASE) return;
        if (definition_mode && wanted >= USER_VOICE) {
            SpeechStop();
            VoiceDefEdit(menu_voice);
            synthState.UserVoicePending = 1;
            ui::MenuDrawAll(1);
            ui::MenuDrawMessage();
        }
        change(setting, wanted, 0, definition_mode ? USER_VOICE : USER_VOICE - 1);
        break;
    }
}

void value_option(frame::IntSetting& setting, int action, int key) {
    if (action == ui::MENU_DRAW) {
        show_number(key, setting);
        return;
    }
    change(setting, setting + step(action), 0, 9);
}

void PitchOption(int action, int key, const MenuItem*) { value_option(pitch_setting(), action, key); }
void RateOption(int action, int key, const MenuItem*) { value_option(rate_setting(), action, key); }
void RangeOption(int action, int key, const MenuItem*) { value_option(range_setting(), action, key); }
void VolumeOption(int action, int key, const MenuItem*) { value_option(volume_setting(), action, key); }

void TestOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SpeechStop();
    const char* text = ui::TXT[ui::PROMPT_VOICE_SAMPLE];
    plat::trace("voice", "test %d", menu_voice);
    if (menu_voice == 0) {
        SpeakString(text);
        SpeechFlush(1);
        return;
    }
    // The prompt voice speaks it as an auditory prompt does: one block, by pointer.
    const size_t n = strlen(text);
    char* copy = static_cast<char*>(frame::BufAlloc(46, static_cast<uint32_t>(n + 1)));
    if (!copy) return;
    memcpy(copy, text, n + 1);
    SpeechBlock block;
    block.flags = 0xAF;
    block.length = static_cast<uint8_t>(n & 0xFF);
    block.buf.sptr = copy;
    SpeechQueuePut(block);
}

void SynthOption(int action, int key, const MenuItem*) {
    static constexpr int kNames[3] = {ui::PROMPT_SYNTH_BUILTIN, ui::PROMPT_SYNTH_ESPEAK, ui::PROMPT_SYNTH_ACAPELA};
    if (action != ui::MENU_DRAW) {
        SpeechStop();
        frame::IntSettingSet(frame::status.Synth, std::clamp<int>(frame::status.Synth + step(action), 0, 2));
        ui::MenuDrawAll(0);
        return;
    }
    ui::MenuShowValue(key, ui::TXT[kNames[std::clamp<int>(frame::status.Synth, 0, 2)]]);
}

const MenuItem kBuiltinItems[] = {
    ui::ValueItem(VoiceToModifyOption, ui::PROMPT_VOICE_TO_MODIFY, KeyAt(0, 0)),
    ui::ValueItem(VoiceOption, ui::PROMPT_VOICE, KeyAt(1, 0)),
    ui::ValueItem(PitchOption, ui::PROMPT_AVERAGE_PITCH, KeyAt(2, 0)),
    ui::ValueItem(RateOption, ui::PROMPT_SPEECH_RATE, KeyAt(3, 0)),
    ui::ValueItem(RangeOption, ui::PROMPT_PITCH_RANGE, KeyAt(0, 4)),
    ui::KeyItem(TestOption, ui::PROMPT_TEST_SPEECH, KeyAt(2, 4)),
    ui::OkItem(KeyAt(4, 8)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::ValueItem(SynthOption, ui::PROMPT_SYNTHESIZER, KeyAt(1, 4)),
};
const MenuItem kSapiItems[] = {
    ui::ValueItem(VoiceOption, ui::PROMPT_VOICE, KeyAt(0, 0)),
    ui::ValueItem(PitchOption, ui::PROMPT_AVERAGE_PITCH, KeyAt(1, 0)),
    ui::ValueItem(RateOption, ui::PROMPT_SPEECH_RATE, KeyAt(2, 0)),
    ui::KeyItem(TestOption, ui::PROMPT_TEST_SPEECH, KeyAt(2, 4)),
    ui::OkItem(KeyAt(4, 8)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::ValueItem(SynthOption, ui::PROMPT_SYNTHESIZER, KeyAt(1, 4)),
};
const MenuItem kAcapelaItems[] = {
    ui::ValueItem(VoiceToModifyOption, ui::PROMPT_VOICE_TO_MODIFY, KeyAt(0, 0)),
    ui::ValueItem(VoiceOption, ui::PROMPT_VOICE, KeyAt(1, 0)),
    ui::ValueItem(VolumeOption, ui::PROMPT_VOLUME, KeyAt(2, 0)),
    ui::ValueItem(PitchOption, ui::PROMPT_AVERAGE_PITCH, KeyAt(3, 0)),
    ui::ValueItem(RateOption, ui::PROMPT_SPEECH_RATE, KeyAt(0, 4)),
    ui::KeyItem(TestOption, ui::PROMPT_TEST_SPEECH, KeyAt(2, 4)),
    ui::OkItem(KeyAt(4, 8)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::ValueItem(SynthOption, ui::PROMPT_SYNTHESIZER, KeyAt(1, 4)),
};

constexpr int kMenuNumber = 1110;
const ui::MenuTab kBuiltinMenu = {kMenuNumber, kBuiltinItems};
const ui::MenuTab kSapiMenu = {kMenuNumber, kSapiItems};
const ui::MenuTab kAcapelaMenu = {kMenuNumber, kAcapelaItems};

// The settings the menu may change, kept so that Cancel puts them back.
struct Saved {
    frame::IntSetting* setting;
    int32_t value;
};

}  // namespace

void VoiceMenu() {
    definition_mode = 0;
    if (ui::statusStrip.bShiftOnce && ui::statusStrip.bSecondModifier) {
        definition_mode = 1;
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
        ui::UpdateShiftLamps();
    }
    menu_voice = 0;
    const ui::MenuTab* table = &kBuiltinMenu;
    int count = ui::MenuCount(kBuiltinItems);
    switch (static_cast<int>(frame::status.Synth)) {
    case 1:
        table = &kSapiMenu;
        count = ui::MenuCount(kSapiItems);
        break;
    case 2:
        table = &kAcapelaMenu;
        count = ui::MenuCount(kAcapelaItems);
        break;
    default: break;
    }
    // The synthesizer item is the last of each table.
    if (kInstalledSynths < 2) --count;
    plat::trace("voice", "menu synth %d%s", static_cast<int>(frame::status.Synth),
                definition_mode ? " definition" : "");

    auto& st = frame::status;
    Saved saved[] = {
        {&st.Synth, 0},
        {&st.BuiltinMainVoice, 0}, {&st.BuiltinMainSpeed, 0}, {&st.BuiltinMainPitch, 0}, {&st.BuiltinMainRange, 0},
        {&st.BuiltinPromptVoice, 0}, {&st.BuiltinPromptSpeed, 0}, {&st.BuiltinPromptPitch, 0},
        {&st.BuiltinPromptRange, 0}, {&st.SapiMainVoice, 0}, {&st.SapiMainSpeed, 0}, {&st.SapiMainPitch, 0},
        {&st.SapiMainVolume, 0}, {&st.AcaMainVoice, 0}, {&st.AcaMainSpeed, 0}, {&st.AcaMainPitch, 0},
        {&st.AcaMainVolume, 0}, {&st.AcaPromptVoice, 0}, {&st.AcaPromptSpeed, 0}, {&st.AcaPromptPitch, 0},
        {&st.AcaPromptVolume, 0},
    };
    for (Saved& s : saved) s.value = *s.setting;
    const int synth_before = frame::status.Synth;

    ui::menuState.menu_result = 0;
    ui::MenuRunLoop(table, count, ui::MenuTitle(ui::PROMPT_SPEECH_MENU, ui::PROMPT_CHOOSE_VOICE), 1, 1, 0);

    if (ui::menuState.menu_result == ui::MENU_RESULT_CANCEL) {
        SpeechStop();
        for (const Saved& s : saved) frame::IntSettingSet(*s.setting, s.value);
        VoiceApply(0, 0);
        VoiceApply(1, 0);
        plat::trace("voice", "menu cancel");
        return;
    }
    if (frame::status.Synth != synth_before) {
        plat::trace("voice", "menu synth %d to %d", synth_before, static_cast<int>(frame::status.Synth));
        ui::ProgressBox wait(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
        SynthSwitch();
    }
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditVoices() { VoiceMenu(); }
void AuditSapi() { ui::MenuRunLoop(&kSapiMenu, ui::MenuCount(kSapiItems), ui::MenuTitle(ui::PROMPT_SPEECH_MENU, ui::PROMPT_CHOOSE_VOICE), 1, 1, 0); }
void AuditAcapela() { ui::MenuRunLoop(&kAcapelaMenu, ui::MenuCount(kAcapelaItems), ui::MenuTitle(ui::PROMPT_SPEECH_MENU, ui::PROMPT_CHOOSE_VOICE), 1, 1, 0); }
TOLVERN_MENU_AUDIT(kBuiltinMenu, "", AuditVoices);
TOLVERN_MENU_AUDIT(kSapiMenu, "", AuditSapi);
TOLVERN_MENU_AUDIT(kAcapelaMenu, "", AuditAcapela);

}  // namespace

}  // namespace speech
