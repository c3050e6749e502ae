// The phone object shared by both back ends: the factory, the audio modes, the call codec
// set-up, the ringer and notification sound threads and the status bar's signal bars.
#include "phone.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "bt_phone.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/power.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "language/wp_displ.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "speech/mp3player.h"
#include "ui/display.h"
#include "ui/prompts.h"

namespace comm {

// CreatePhone sets this after the factory returns and before Open runs, so code reached from Open
// already finds the new phone here.
Phone* pPhone = nullptr;
// It is -1 while there is no phone: ClosePhone puts that back, so PhonePowerDown has to read the
// type before it closes.
std::atomic<int32_t> PhoneTypeCurrent{-1};
std::atomic<int32_t> bBtAudioLinkUp{0};

namespace {

constexpr const char* kRingerFile = "\\Storage Card\\PHONE\\ringers\\ringer.mp3";
constexpr const char* kNotifyFile = "\\Storage Card\\PHONE\\ringers\\notify.mp3";

// The player's volume in hundredths of a decibel for the ringer volume setting 1 to 5.
int RingerFileVolume(int setting) {
    // Setting 3, for example, picks index 2, which is -2500 or 25 dB down.
    static constexpr int kVolumes[] = {-7000, -4500, -2500, -1000, 0};
    // The sound threads play nothing at volume 0, so the clamp is there to keep the index within 0
    // to 4 for other odd values.
    if (setting < 1) setting = 1;
    if (setting > 5) setting = 5;
    return kVolumes[setting - 1];
}

// The head-phone level steps of the call codec, by the PhoneHeadPh setting 0 to 10.
constexpr int kCallLevelBt[11] = {20, 16, 14, 12, 10, 8, 6, 4, 2, 1, 0};
// This table rises with the setting while the one above falls: setting 10 gives 15 here and 0
// there, so the two can't be swapped.
constexpr int kCallLevelPlain[11] = {0, 2, 4, 6, 8, 10, 11, 12, 13, 14, 15};

int ClampSetting(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

struct FactoryEntry {
    PhoneFactory factory = nullptr;
    Phone* object = nullptr;  // the object made, while it is current
    bool is_static = false;
};

// The lock, like the map below, is built on first use, so a back end that registers during static
// initialisation finds it ready whatever order the files are initialised in.
std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}
std::map<int, FactoryEntry>& Factories() {
    static std::map<int, FactoryEntry> factories;
    return factories;
}
// True means the object belongs to someone else, and ClosePhone then closes it without deleting
// it.
bool g_PhoneIsStatic = false;

// The ringer's sound cut when it is asked to stop: its file's playback (the path left on, as the
// ringer thread expects) or its tones' path.
void RingerSoundCut(bool used_file) {
    // At volume 0 the ringer thread leaves before it opens a path or plays a file, so there is
    // nothing to cut.
    if (frame::Globals.PhoneRingerVol == 0) return;
    if (used_file) {
        device::AudioPathOn(3, 2);
        speech::Mp3Stop(0);
    } else {
        device::AudioPathOff(3, 4);
    }
}

}  // namespace

// ---------------------------------------------------------------- the base object

Phone::Phone() = default;

// Both sound threads run on this object's members, so they are stopped here, before those members
// are destroyed.
Phone::~Phone() {
    PhoneNotifyStop();
    PhoneRingerStop();
}

// A flag value of 1 means idle, but setting it ends no thread. Close therefore stops the sounds
// first: the stop methods cut a sound only while its flag still reads 0.
void Phone::ResetShared() {
    ringer_stopped_ = 1;
    notify_finished_ = 1;
    signal_level_ = 0;
    speech_hold_ = 0;
    pause_dial_ = 0;
    audio_mode_ = PHONE_AUDIO_OFF;
    post_pause_digits_[0] = 0;
}

int Phone::Open() {
    ResetShared();
    return 1;
}

void Phone::Close() {
    PhoneNotifyStop();
    PhoneRingerStop();
    ResetShared();
}

// There are two ways to set the codec. A board with bVgxBoard and no Bluetooth audio link gets one
// two-byte bus write; in the other cases four codec registers are written, and the bus bytes go
// out only in audio mode off. Both ways end with route 3.
void Phone::SetCallCodec(bool on) {
    frame::ProgramLockGuard guard;
    const int head = ClampSetting(frame::Globals.PhoneHeadPh, 0, 10);
    // PhoneSpkMode 0, which PhoneListenOption shows as the speakers, takes the off settings even
    // during a call.
    const bool route_on = on && frame::Globals.PhoneSpkMode > 0;
    // These are the bytes for "off"; the first branch sends them unchanged unless the call is
    // routed.
    uint8_t bytes[2] = {0xA0, 0xD5};
    if (frame::bVgxBoard && !bBtAudioLinkUp.load()) {
        if (route_on) {
            bytes[0] = 0xA4;
            // Setting 5 gives level 8, and 8 | 0xC0 sends 0xC8.
            bytes[1] = static_cast<uint8_t>(kCallLevelBt[head] | 0xC0);
        }
        device::CodecBusWrite(134, bytes, 2);
        device::AudioSetRoute(3);
        return;
    }
    uint32_t regs[4][2];
    if (route_on) {
        // On a board without bVgxBoard, setting 5 gives level 10, which goes into register 28 as
        // 10 << 8 = 2560.
        const int level = (frame::bVgxBoard ? kCallLevelBt[head] : kCallLevelPlain[head]) & 15;
        bytes[1] = 0xD5;
        regs[0][0] = 38, regs[0][1] = 0;
        regs[1][0] = 28, regs[1][1] = static_cast<uint32_t>(level) << 8;
        regs[2][0] = 26, regs[2][1] = 0;
        regs[3][0] = 32, regs[3][1] = 128;
    } else {
        // The tone setting is inverted: 20 gives 0xC0, 5 gives 15 | 0xC0 = 0xCF and 0 gives 0xD4.
        // The clamp keeps the difference from reaching the two top bits.
        bytes[1] = static_cast<uint8_t>((20 - ClampSetting(frame::Globals.BTPhoneToneIn, 0, 20)) | 0xC0);
        regs[0][0] = 38, regs[0][1] = 256;
        regs[1][0] = 28, regs[1][1] = 0x8000;
        regs[2][0] = 26, regs[2][1] = 1028;
        regs[3][0] = 32, regs[3][1] = 0;
    }
    if (audio_mode_ == PHONE_AUDIO_OFF) device::CodecBusWrite(130, bytes, 2);
    for (auto& reg : regs) device::CodecRegAccess(reg[0], reg[1], 1);
    device::AudioSetRoute(3);
}

// An unchanged mode returns early, so the call audio isn't switched again for nothing. The new
// mode is stored before SetCallAudio, so a back end that reads audio_mode_ there sees the new
// value.
int Phone::SetAudioMode(int mode) {
    const int old = audio_mode_.load();
    if (mode == old) return old;
    audio_mode_ = mode;
    if (IsCallActive()) SetCallAudio(mode != PHONE_AUDIO_OFF, false);
    return old;
}

// The step goes through the virtual SetAudioMode, so a back end's override sees it too. Mode 6 is
// passed as itself and ends in that method's early return.
void Phone::AudioModeUp() {
    const int mode = audio_mode_.load();
    SetAudioMode(mode == PHONE_AUDIO_BOTH ? PHONE_AUDIO_BOTH : PHONE_AUDIO_BUILT_IN);
}

void Phone::AudioModeDown() {
    const int mode = audio_mode_.load();
    SetAudioMode(mode == PHONE_AUDIO_BUILT_IN || mode == PHONE_AUDIO_OFF ? PHONE_AUDIO_OFF : PHONE_AUDIO_BUILT_IN);
}

int Phone::AudioModeText() {
    switch (audio_mode_.load()) {
    case PHONE_AUDIO_BUILT_IN: return ui::PROMPT_BUILT_IN;
    case PHONE_AUDIO_HEADSET: return ui::PROMPT_BT_HEADSET;
    case PHONE_AUDIO_BOTH: return ui::PROMPT_BUILT_IN_BT_HEADSET;
    default: return ui::PROMPT_OFF;
    }
}

// ---------------------------------------------------------------- status bar

void Phone::DrawSignalBars() {
    // The bars share the bottom edge 125 and rise to the right: level 3 draws at x 559, 566 and
    // 573 with the tops 119, 115 and 110. Nothing is erased here, so after a drop in level the
    // area must be cleared first.
    static constexpr int kTops[5] = {119, 115, 110, 106, 101};
    const int level = signal_level_.load();
    for (int bar = 0; bar < level && bar < 5; ++bar) {
        const int x = 559 + 7 * bar;
        ui::FillRectColor(x, kTops[bar], x + 2, 125, 0x00BB00);
    }
    plat::trace("phone", "bars %d", level);
}

void Phone::DrawStatusIcon(int resource, int x, int y) { ui::DrawResourceBitmap(x, y, 35, 31, resource, 0, 0); }

void Phone::ClearStatusArea(int left, int top, int right, int bottom) {
    ui::FillRectColor(left, top, right, bottom, ui::GRID_COLOR);
}

bool Phone::StatusBarCovered() { return language::wpDisplay.bPredListShown.load() != 0; }

void Phone::TraceStatus(uint32_t word) { plat::trace("phone", "status 0x%04X", word & 0xFFFF); }

// ---------------------------------------------------------------- ringer and notification

int Phone::RingerThread() {
    // The starter cleared the stopped flag before the thread ran, so a stop asked for at once
    // is not lost.
    plat::Event* stop = ringer_event_.get();
    // With the volume off the thread ends at once, and the flag goes back to 1 so that
    // RingerRunning doesn't report a ringer.
    if (frame::Globals.PhoneRingerVol == 0) {
        ringer_stopped_ = 1;
        return 0;
    }
    while (!ringer_stopped_.load()) {
        // The choice is made anew in each round: if the imported file is deleted while the phone
        // rings, the next round falls back to the tones.
        if (frame::Globals.PhoneRinger == 1 && plat::file_exists(kRingerFile)) {
            // This is set before the sound starts because a stop from another thread uses it to
            // decide whether to cut the player or the tone path.
            ringer_used_file_ = 1;
            speech::Mp3Stop(1);
            device::AudioPathOff(3, 2);
            speech::PlaySoundFile(kRingerFile, RingerFileVolume(frame::Globals.PhoneRingerVol));
        } else {
            ringer_used_file_ = 0;
            device::AudioPathOn(3, 4);
            // The 20 waits of 120 add up to 2400 per burst. Waiting on the event rather than
            // sleeping lets a stop end the burst early.
            for (int i = 0; i < 20 && !ringer_stopped_.load(); ++i) {
                device::PlayTone(1000, 70, 0x10 | 3, 0, 0);
                if (stop->wait(120) == plat::kWaitObject0) break;
            }
        }
        // The flag is tested before the wait because the tone loop's wait may already have taken
        // the event's signal. A wait result other than a timeout also ends the ringing.
        if (ringer_stopped_.load() || stop->wait(1500) != plat::kWaitTimeout) break;
    }
    ringer_stopped_ = 1;
    return 0;
}

// Both sounds use the same player and audio paths, so the notification is stopped first, then an
// earlier ringer thread is collected before its pointers are replaced.
void Phone::PhoneRingerStart() {
    PhoneNotifyStop();
    PhoneRingerStop();
    // The event must exist before the thread starts, since RingerThread fetches a plain pointer to
    // it on entry.
    ringer_event_ = std::make_unique<plat::Event>(false, false);
    ringer_thread_ = std::make_unique<plat::Thread>();
    ringer_stopped_ = 0;
    // After a failed start the members go back to idle, so RingerRunning is false and
    // PhoneRingerStop returns at once.
    if (!ringer_thread_->start("phone ringer", [this] { return RingerThread(); })) {
        ringer_stopped_ = 1;
        ringer_thread_.reset();
        ringer_event_.reset();
    }
}

// The thread objects are left in place here. With the flags now at 1, a later PhoneRingerStop or
// PhoneNotifyStop skips cutting the sound and goes on to join the thread.
void Phone::RequestSoundStop() {
    if (ringer_thread_ && !ringer_stopped_.load()) {
        ringer_stopped_ = 1;
        if (ringer_event_) ringer_event_->set();
        RingerSoundCut(ringer_used_file_.load() != 0);
    }
    if (notify_thread_ && !notify_finished_.load()) {
        notify_finished_ = 1;
        if (frame::Globals.PhoneRingerVol != 0) {
            if (notify_used_file_.load()) {
                device::AudioPathOff(3, 2);
                speech::Mp3Stop(0);
            } else {
                device::AudioPathOff(3, 4);
            }
        }
    }
}

void Phone::PhoneRingerStop() {
    if (!ringer_thread_) return;
    if (!ringer_stopped_.load()) {
        ringer_stopped_ = 1;
        // The flag is set before the event, so a thread woken by the event finds the stop already
        // asked for.
        if (ringer_event_) ringer_event_->set();
        RingerSoundCut(ringer_used_file_.load() != 0);
    }
    if (ringer_event_) ringer_event_->set();
    for (int i = 0; i < 6 && !ringer_thread_->join(1000); ++i) {
    }
    // The event is released after the thread because RingerThread waits on a plain pointer to it.
    ringer_thread_.reset();
    ringer_event_.reset();
}

int Phone::NotifyThread() {
    // The power-down timer is restarted even at volume 0, when the notification makes no sound.
    device::AutoPowerDownRestart();
    if (frame::Globals.PhoneRingerVol != 0) {
        if (frame::Globals.PhoneNotify == 1 && plat::file_exists(kNotifyFile)) {
            notify_used_file_ = 1;
            speech::Mp3Stop(1);
            device::AudioPathOn(3, 2);
            speech::PlaySoundFile(kNotifyFile, RingerFileVolume(frame::Globals.PhoneRingerVol));
            device::AudioPathOff(3, 2);
        } else {
            notify_used_file_ = 0;
            device::AudioPathOn(3, 4);
            // Each pair is a pitch and a length. The sleep of length + 50 leaves a gap after each
            // note, so the four take 150 + 150 + 150 + 250 = 700 ms in all.
            static constexpr int kNotes[4][2] = {{1000, 100}, {1200, 100}, {1500, 100}, {1700, 200}};
            for (const auto& note : kNotes) {
                if (notify_finished_.load()) break;
                device::PlayTone(note[0], note[1], 0x10 | 3, 0, 0);
                plat::sleep_ms(note[1] + 50);
            }
            const int timer = device::SoundTimer();
            if (timer >= 0) frame::TimerStart(timer, 80);
        }
    }
    notify_finished_ = 1;
    return 0;
}

void Phone::PhoneNotifyStart() {
    PhoneRingerStop();
    PhoneNotifyStop();
    notify_thread_ = std::make_unique<plat::Thread>();
    // This comes before the start: cleared afterwards, it could overwrite the 1 of a thread that
    // had already finished, and NotifyRunning would stay true.
    notify_finished_ = 0;
    if (!notify_thread_->start("phone notify", [this] { return NotifyThread(); })) {
        notify_finished_ = 1;
        notify_thread_.reset();
    }
}

// The notification has no event to wake it, so while it plays tones it notices the flag only
// before the next note, after a sleep of 250 ms at most.
void Phone::PhoneNotifyStop() {
    if (!notify_thread_) return;
    if (!notify_finished_.load()) {
        notify_finished_ = 1;
        if (frame::Globals.PhoneRingerVol != 0) {
            if (notify_used_file_.load()) {
                device::AudioPathOff(3, 2);
                speech::Mp3Stop(0);
            } else {
                device::AudioPathOff(3, 4);
            }
        }
    }
    for (int i = 0; i < 6 && !notify_thread_->join(1000); ++i) {
    }
    notify_thread_.reset();
}

// ---------------------------------------------------------------- the current object

void RegisterPhoneFactory(int type, PhoneFactory factory) {
    std::lock_guard lock(FactoryLock());
    // Registering a type again replaces its factory, so CreatePhone can register the Bluetooth
    // phone each time.
    Factories()[type].factory = factory;
}

// A registry value other than the two known types is ignored, and the board decides instead.
int ConfiguredPhoneType() {
    plat::RegKey key;
    uint32_t value = 0;
    if (key.open(plat::RegRoot::LocalMachine, "Platform") && key.get_dword("PhoneType", &value) &&
        (value == PHONE_TYPE_MODEM || value == PHONE_TYPE_BLUETOOTH))
        return static_cast<int>(value);
    return frame::bVgxBoard ? PHONE_TYPE_BLUETOOTH : PHONE_TYPE_MODEM;
}

void ClosePhone() {
    Phone* phone = pPhone;
    if (!phone) return;
    phone->Close();
    // The pointer is cleared after Close, which may still use it, and before the delete, so that
    // it never names a destroyed object.
    pPhone = nullptr;
    if (!g_PhoneIsStatic) {
        // The lock stays held through the delete and isn't recursive, so a phone's destructor must
        // not register a factory or create a phone.
        std::lock_guard lock(FactoryLock());
        for (auto& [type, entry] : Factories())
            if (entry.object == phone) entry.object = nullptr;
        delete phone;
    }
    g_PhoneIsStatic = false;
    PhoneTypeCurrent = -1;
}

int CreatePhone(int type) {
    if (pPhone) ClosePhone();
    // The Bluetooth phone is part of every build; its factory is registered here, explicitly.
    if (type == PHONE_TYPE_BLUETOOTH) RegisterBtPhone();
    PhoneFactory factory = nullptr;
    {
        // The lock is released before the factory is called, so a factory may itself register one
        // without blocking.
        std::lock_guard lock(FactoryLock());
        auto it = Factories().find(type);
        if (it != Factories().end()) factory = it->second.factory;
    }
    bool is_static = false;
    Phone* phone = factory ? factory(&is_static) : nullptr;
    if (!phone) {
        // No back end of this type is part of the program (or it could not be made): the
        // device runs without a phone, and every phone screen and key does nothing.
        plat::trace("phone", "none type %d", type);
        return 0;
    }
    pPhone = phone;
    g_PhoneIsStatic = is_static;
    PhoneTypeCurrent = type;
    // Open's result is passed on, but the phone stays current even when that result is 0.
    return phone->Open();
}

void CreatePhone() { CreatePhone(ConfiguredPhoneType()); }

PhoneSleep PhonePowerDown() {
    PhoneSleep sleep;
    if (!pPhone) return sleep;
    // ClosePhone sets the type to -1 and ends the link, so both the type and the address are
    // collected before it.
    sleep.type = PhoneTypeCurrent.load();
    if (auto* bt = dynamic_cast<BTPhone*>(pPhone)) {
        BtPhoneLink& link = bt->HandsFreeLink();
        if (link.m_connected.load()) sleep.address = link.Address();
    }
    ClosePhone();
    // From here the card hears nothing until the wake makes the phone again.
    plat::trace("phone", "power down type %d", sleep.type);
    return sleep;
}

void PhonePowerUp(const PhoneSleep& sleep) {
    // A type of -1 means there was no phone before the sleep, and none is made now.
    if (sleep.type >= 0) CreatePhone(sleep.type);
    if (pPhone && !sleep.address.empty()) {
        plat::trace("phone", "reconnect %s", sleep.address.c_str());
        BtConnectByAddress(nullptr, sleep.address, false);
    }
    PhoneUpdateStatus(1);
}

void PhoneSetForTest(Phone* phone, int type) {
    pPhone = phone;
    // A test's object counts as static, so ClosePhone never deletes it.
    g_PhoneIsStatic = true;
    PhoneTypeCurrent = phone ? type : -1;
}

void PhoneUpdateStatus(int force) {
    if (pPhone) pPhone->UpdateStatus(force != 0);
}

// With no number and hangUpIfBusy set, one key both answers a ringing call and ends a call in
// progress.
void PhoneSendEnd() {
    if (pPhone && pPhone->IsReady()) pPhone->DialOrAnswer(nullptr, true);
}

// Here hangUpIfBusy is false, so dialling doesn't end a call that is under way.
void PhoneDialNumber(const char* number) {
    if (pPhone && pPhone->IsReady()) pPhone->DialOrAnswer(number, false);
}

}  // namespace comm
