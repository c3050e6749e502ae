// Hardware diagnostics: the speech and amplifier menu (recorded and synthesized speech, the
// beep, the volume and the tone controls of both audio chips, a test recording, the external
// speaker) and the dump of the audio codec's registers; the codec writes of the diagnostics.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "diag.h"
#include "diag_internal.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps {

using frame::status;
using ui::KeyAt;
using ui::MenuItem;

// Runs the speech and amplifier menu, draws the codec register dump and holds the codec writes
// that the phone test uses too. SpeechAmpTest saves four settings, sets its own starting values,
// runs the menu and puts the four back. In between, the options change the live settings and pass
// them on to the audio hardware. The tone controls work on device-wide settings outside that save,
// so their changes outlast the menu. The dump is made in two steps: CodecDumpLines reads and
// places the text, DrawCodecDump paints it.
const uint8_t kDiagToneTable[10] = {0, 2, 4, 6, 7, 8, 9, 10, 11, 12};

// The order here is the order on the screen, and the last entry stands outside the rising
// sequence. The size is repeated in the declaration in diag.h and must change with it.
const uint8_t kCodecDumpRegisters[25] = {0x00, 0x02, 0x0E, 0x1A, 0x1C, 0x20, 0x26, 0x28, 0x2A,
                                         0x2C, 0x32, 0x5A, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66,
                                         0x68, 0x6A, 0x6C, 0x6E, 0x70, 0x7C, 0x73};

// The lock is recursive, so a caller that already holds it can call this. The last argument, 1,
// makes the access a write.
void DiagCodecWrite(uint32_t reg, uint32_t value) {
    std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
    device::CodecRegAccess(reg, value, 1);
}

void DiagChipWrite8(uint8_t address, uint8_t value) {
    std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
    device::CodecBusWrite(address, &value, 1);
}

// Both bytes go out in one bus write under one lock, so no other holder of the lock can get
// between them. For example 54688 is 0xD5A0 and is sent as A0, then D5.
void DiagChipWrite16(uint8_t address, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
    device::CodecBusWrite(address, bytes, 2);
}

// ---------------------------------------------------------------- the codec dump

namespace {

// The panel as placed, (533, 413) to (709, 686) with the right and bottom edges outside, ends
// at the screen's bottom edge; the lines stay above y 589.
constexpr int kDumpLeft = 533, kDumpTop = 413, kDumpRight = 708, kDumpBottom = 685;
// With the first line at y 417 and a pitch of 13, the fourteenth line lies at 586 and a fifteenth
// would lie at 599, past the limit of 589. A column therefore holds 14 lines, and the 25 registers
// take one column of 14 and one of 11.
constexpr int kDumpLastLineY = 589, kDumpLinePitch = 13, kDumpColumnPitch = 88;
constexpr int kDumpFirstY = kDumpTop + 4;

}  // namespace

// Draws nothing, so the layout can be checked without a screen. A register that cannot be read
// still gets its line, so the result has one line for each entry of the table, in table order.
std::vector<CodecDumpLine> CodecDumpLines() {
    std::vector<CodecDumpLine> lines;
    int x = kDumpLeft, y = kDumpFirstY;
    for (const uint8_t reg : kCodecDumpRegisters) {
        // The wrap is tested before a line is placed, not after, so a column is begun only when a
        // line needs it. The second one starts at x 533 + 88 = 621.
        if (y > kDumpLastLineY) {
            x += kDumpColumnPitch;
            y = kDumpFirstY;
        }
        uint16_t value = 0;
        char text[32];
        if (plat::board_codec_read(reg, &value))
            std::snprintf(text, sizeof text, "%02Xh = %04X", reg, value);
        else
            std::snprintf(text, sizeof text, "%02Xh = ????", reg);   // no codec access
        lines.push_back({x, y, text});
        y += kDumpLinePitch;
    }
    return lines;
}

void DrawCodecDump() {
    // The smaller of the planned edge and the last screen row is used: for a screen height of 600
    // the panel ends at 599 instead of 685.
    const int bottom = std::min(kDumpBottom, ui::SCREEN_HEIGHT - 1);
    ui::MenuTracePanel(kDumpLeft, kDumpTop, kDumpRight, bottom, "codec registers");
    // The panel is filled before the lines are drawn, since the fill would cover them. The text
    // uses the same grey as its background.
    ui::FillRectColor(kDumpLeft, kDumpTop, kDumpRight, bottom, ui::GRID_COLOR);
    for (const CodecDumpLine& line : CodecDumpLines()) {
        ui::MenuDrawTextAt(line.x, line.y, ui::BLACK, ui::GRID_COLOR, line.text.c_str(), 0, 0);
        plat::trace("diag", "codec \"%s\"", plat::trace_quoted(line.text, {.latin1 = true}).c_str());
    }
}

namespace {

// ---------------------------------------------------------------- the menu

// The slot of the test recording: apart from the slots the editors use.
constexpr int kTestSlot = 0xFF;
// The recorded message of the digitized speech test ("\Storage Card\RSP\T54.WAV").
constexpr uint8_t kTestMessage = 84;
// The phone test in diag.cpp has its own copy of this phrase, so a change here does not reach it.
constexpr char kSpeechEnginePhrase[] = "[:np yu<15000,27>]";
constexpr int kToneRequester = 4;

// Holds the outcome of the last recording and outlives the menu, so a recording from an earlier
// visit can still be played. A failed attempt sets it back to false.
bool g_recorded = false;

void stop_sound() {
    speech::SpeechStop();
    device::ToneStop();
}

void show_number(int key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

// Any action but increase and decrease gives 0, so adding the result leaves a value unchanged.
int step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

void DigitizedOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    stop_sound();
    // The message number is passed by address with a count of 1. It lives at namespace scope, so
    // the pointer stays valid after this function returns.
    speech::SpeechQueueRecording(&kTestMessage, 1, 'T');
}

void EngineOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    stop_sound();
    speech::SpeakString(kSpeechEnginePhrase);
}

// The Beeps setting decides only whether the tone is played; both audio paths are switched on in
// either case. The sound timer is started only when one exists, which a non-negative index shows.
void BeepOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    stop_sound();
    if (status.Beeps) device::PlayTone(1200, 6500, 0, 0, 0);
    device::AudioPathOn(2, kToneRequester);
    device::AudioPathOn(1, kToneRequester);
    if (device::SoundTimer() >= 0) frame::TimerStart(device::SoundTimer(), 1500);
}

void ShutUpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) stop_sound();
}

void DumpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) DrawCodecDump();
}

void VolumeOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // The new value is worked out from the speaker volume and given to the earphone as well,
        // so the two move together here. From 7, one step up gives 8; at 20 a further step up
        // stays at 20, and at 0 a step down stays at 0.
        const int volume = std::clamp<int32_t>(status.Volume + step(action), 0, 20);
        frame::IntSettingSet(status.Volume, volume);
        frame::IntSettingSet(status.EarVolume, volume);
        device::AudioSetRoute(4);
    }
    show_number(key, status.Volume);
}

// A tone control: the device-wide setting, and its code with the control's bit to its chip.
void tone_control(int action, int key, frame::GlobalSetting& setting, uint8_t chip, uint8_t bit) {
    // A step up from 3 stores 4, whose code in kDiagToneTable is 7; bass then sends 7 | 32 = 39
    // and treble 7 | 64 = 71. The codes end at 12, so they never overlap the control's bit. A step
    // at either end sends the same code again.
    if (action != ui::MENU_DRAW) {
        frame::GlobalSettingSet(setting, std::clamp<int32_t>(setting + step(action), 0, 9), 1);
        // The setting is read back after the store and clamped again, which keeps the index inside
        // the ten entries.
        DiagChipWrite8(chip, static_cast<uint8_t>(kDiagToneTable[std::clamp<int32_t>(setting, 0, 9)] | bit));
    }
    show_number(key, setting);
}
// In these four options the chip selects the output, 132 for the speaker and 130 for the earphone,
// and the bit selects the control, 32 for bass and 64 for treble.
void BassOption(int action, int key, const MenuItem*) { tone_control(action, key, frame::Globals.Bass, 132, 32); }
void TrebleOption(int action, int key, const MenuItem*) { tone_control(action, key, frame::Globals.Treble, 132, 64); }
void EarBassOption(int action, int key, const MenuItem*) { tone_control(action, key, frame::Globals.EarBass, 130, 32); }
void EarTrebleOption(int action, int key, const MenuItem*) {
    tone_control(action, key, frame::Globals.EarTreble, 130, 64);
}

void RecordOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_recorded = speech::RspRecord(0, kTestSlot) != 0;
    // Sets the message line to the prompt that SpeechAmpTest opened the menu with, whether or not
    // the recording succeeded.
    ui::MenuSetMessage(ui::PROMPT_HARDWARE_DIAGNOSTICS, 0);
}

void ListenOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE && g_recorded) speech::RspSpeakSlot(kTestSlot);
}

// The setting is stored before the route and the paths are set again, so both calls run with the
// new value in place.
void ExtSpeakerOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) {
        frame::IntSettingSet(status.ExtSpeaker, action == ui::MENU_INCREASE ? 1 : 0);
        device::AudioSetRoute(4);
        device::AudioPathReroute();
    }
    ui::MenuShowValue(key, ui::TXT[status.ExtSpeaker ? ui::PROMPT_ON : ui::PROMPT_OFF]);
}

// For the five rows that show a number: they leave out the off and on prompts which the external
// speaker row passes.
#define ARROWS(fn, label, row, col) ui::ValueItem(fn, label, KeyAt(row, col))

const MenuItem kSpeechItems[] = {
    ui::KeyItem(DigitizedOption, ui::PROMPT_DIGITIZED_SPEECH_TEST, KeyAt(0, 0), 11),
    ui::KeyItem(EngineOption, ui::PROMPT_SPEECH_ENGINE_TEST, KeyAt(1, 0), 11),
    ui::KeyItem(BeepOption, ui::PROMPT_BEEP_TEST, KeyAt(2, 0), 11),
    ui::KeyItem(ShutUpOption, ui::PROMPT_SHUT_UP, KeyAt(3, 0), 11),
    ui::KeyItem(DumpOption, ui::PROMPT_DUMP_CODEC_REGISTERS, KeyAt(4, 0), 11),
    ARROWS(VolumeOption, ui::PROMPT_SPEAKER_VOLUME, 0, 3),
    ARROWS(BassOption, ui::PROMPT_BASS, 1, 3),
    ARROWS(TrebleOption, ui::PROMPT_TREBLE, 2, 3),
    ARROWS(EarBassOption, ui::PROMPT_EARPHONE_BASS, 3, 3),
    ARROWS(EarTrebleOption, ui::PROMPT_EARPHONE_TREBLE, 4, 3),
    ui::KeyItem(RecordOption, ui::PROMPT_RECORD_MESSAGE, KeyAt(0, 6), 11),
    ui::KeyItem(ListenOption, ui::PROMPT_LISTEN_TO_RECORDING, KeyAt(1, 6), 11),
    ui::ValueItem(ExtSpeakerOption, ui::PROMPT_EXTERNAL_SPEAKER, KeyAt(2, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    ui::CancelItem(KeyAt(4, 8), 9),
};
const ui::MenuTab kSpeechMenu = {kDiagSpeechMenuNumber, kSpeechItems};

#undef ARROWS

}  // namespace

// The menu starts from fixed values, volume 7 for both outputs and main voice 0, so the test does
// not depend on the user's settings. The two apply calls, AudioSetRoute and VoiceApply, each
// follow the settings they go with.
void SpeechAmpTest() {
    const int32_t volume = status.Volume, ear = status.EarVolume, external = status.ExtSpeaker,
                  voice = status.BuiltinMainVoice;
    frame::IntSettingSet(status.Volume, 7);
    frame::IntSettingSet(status.EarVolume, 7);
    device::AudioSetRoute(4);
    frame::IntSettingSet(status.BuiltinMainVoice, 0);
    speech::VoiceApply(0, 1);
    device::OutputWrite(1);
    ui::MenuRun(&kSpeechMenu, ui::MenuCount(kSpeechItems), ui::PROMPT_HARDWARE_DIAGNOSTICS, 0, 1, 0);
    // The output is switched off and the sound stopped before the saved volumes return, so a test
    // sound does not play on at the user's volume.
    device::OutputWrite(0);
    stop_sound();
    frame::IntSettingSet(status.Volume, volume);
    frame::IntSettingSet(status.EarVolume, ear);
    frame::IntSettingSet(status.ExtSpeaker, external);
    frame::IntSettingSet(status.BuiltinMainVoice, voice);
    // The route and the voice are applied only after all four settings are back; applied earlier,
    // they would still work with the test's values.
    device::AudioSetRoute(4);
    speech::VoiceApply(0, 1);
}

namespace {
// The opener is the test itself, so an audit run also saves and restores the settings.
[[maybe_unused]] const bool kDiagSpeechAudit = ui::MenuAuditRegister(__FILE__, "kSpeechMenu", kSpeechMenu.menu_ptr, SpeechAmpTest);
}  // namespace

}  // namespace apps
