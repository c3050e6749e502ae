// The process frame (winmain.h): the main routine on the UI thread, instance start-up, the main
// window's procedure, the logic thread's entry and the final save-and-exit routine.
#include "winmain.h"

#include <cstring>

#include "frame/Settings.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "init.h"
#include "device/io.h"
#include "device/io_tools.h"
#include "device/io_touch.h"
#include "device/battery.h"
#include "device/pointer_ports.h"
#include "device/power.h"
#include "device/serial.h"
#include "device/tones.h"
#include "access/headptr.h"
#include "access/mouse.h"
#include "access/scan.h"
#include "apps/datalog.h"
#include "apps/hshelp.h"
#include "apps/notebook.h"
#include "apps/version.h"
#include "comm/BTModule.h"
#include "comm/ir.h"
#include "language/function.h"
#include "language/keyclip.h"
#include "language/wordpred.h"
#include "platform/board.h"
#include "platform/cursor.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/popup.h"
#include "platform/registry.h"
#include "platform/serial.h"
#include "platform/trace.h"
#include "platform/usbmouse.h"
#include "frame/timers.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/Editor.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/vscene.h"

namespace app {

namespace {

constexpr bool FALSE = false;

void* g_instance = nullptr;
plat::Thread* g_logic_thread = nullptr;
std::shared_ptr<plat::Event> g_bypass_event;

// Message numbers posted to the main window by other parts of the program.
constexpr uint32_t kMsgShowSoftKeyPad = device::WM_SHOW_SOFTKEYS;
constexpr uint32_t kMsgCloseSoftKeyPad = device::WM_CLOSE_SOFTKEYS;
constexpr uint32_t kMsgShowCursor = 1124;
constexpr uint32_t kMsgCursorColours = 1125;
constexpr uint32_t kMsgMouseMove = access_methods::MSG_MOUSE_MOVE;

void wake() {
    if (frame::WakeEvent) frame::WakeEvent->set();
}

// The switch-key rows of the keyboard table act only when no text entry runs and an
// access method other than Touch is in force.
bool switch_keys_active() { return !frame::TextEntryActive && !access_methods::ScanIsTouch(); }

plat::LRESULT key_down(plat::HWND hwnd, plat::WPARAM vk, plat::LPARAM lParam) {
    auto mailbox = [](uint32_t word) { ui::MailboxPut(word); };
    // The press and its release go into the queue together: the logic thread, which reads
    // the queue under ProgramLock, sees both before it looks at the keyboard word.
    auto post_pair = [](int code) {
        frame::ProgramLockGuard guard;
        ui::PostKey(code);
        ui::PostKey(code + ui::KEY_RELEASE);
    };
    switch (vk) {
    case plat::VK_ESCAPE:
    case plat::VK_RETURN:
    case plat::VK_BACK: mailbox(static_cast<uint32_t>(vk)); break;
    case plat::VK_RIGHT: mailbox(0x4D00); break;
    case plat::VK_LEFT: mailbox(0x4B00); break;
    case plat::VK_UP: mailbox(0x4800); break;
    case plat::VK_DOWN: mailbox(0x5000); break;
    case 0x70: mailbox(0x3B00); post_pair(ui::KEY_UDK1); break;   // F1
    case 0x71: mailbox(0x3C00); post_pair(ui::KEY_UDK2); break;   // F2
    case 0x72: mailbox(0x3D00); post_pair(ui::KEY_UDK3); break;   // F3
    case 0x73: mailbox(0x3E00); break;                        // F4
    case 0x74: mailbox(0x3F00); break;                        // F5
    case 0x75: mailbox(0x4000); break;                        // F6
    case 0x76: post_pair(ui::KEY_UDK2); break;                    // F7
    case 0x77: mailbox(0x4200); post_pair(ui::KEY_UDK1); break;   // F8
    case 0x78:                                                // F9, the Tools button
        if (!device::ToolsButtonDown.exchange(1)) ++device::ToolsButtonPresses;
        post_pair(ui::KEY_MENU);
        break;
    case 0x79:                                                // F10, the power button: the switch
        plat::board_set_switch(5, true);                      // poll posts it, or it wakes the device
        break;
    case 0x7A: mailbox(0x4500); break;                        // F11
    case 0x7B:                                                // F12
        if (!ui::MenuActive()) mailbox(0x4600);
        break;
    case '1':
    case '2':
        if (switch_keys_active()) {
            frame::KeySwitchBits |= (vk == '1') ? 0x10u : 0x08u;
            return 1;
        }
        break;
    case plat::VK_CONTROL:
        if (switch_keys_active()) frame::KeySwitchBits |= (lParam & (1 << 24)) ? 0x08u : 0x10u;
        break;
    case plat::VK_SHIFT:
        if (switch_keys_active()) frame::KeySwitchBits |= (((lParam >> 16) & 0xFF) == 0x2A) ? 0x02u : 0x04u;
        break;
    default: break;
    }
    wake();
    return plat::def_window_proc(hwnd, plat::WM_KEYDOWN, vk, lParam);
}

plat::LRESULT key_up(plat::HWND hwnd, plat::WPARAM vk, plat::LPARAM lParam) {
    if (vk == 0x78) device::ToolsButtonDown = 0;
    if (vk == 0x79) plat::board_set_switch(5, false);
    if (switch_keys_active()) {
        switch (vk) {
        case '1': frame::KeySwitchBits &= ~0x10u; return 1;
        case '2': frame::KeySwitchBits &= ~0x08u; return 1;
        case plat::VK_CONTROL: frame::KeySwitchBits &= (lParam & (1 << 24)) ? ~0x08u : ~0x10u; break;
        case plat::VK_SHIFT: frame::KeySwitchBits &= (((lParam >> 16) & 0xFF) == 0x2A) ? ~0x02u : ~0x04u; break;
        default: break;
        }
    }
    return plat::def_window_proc(hwnd, plat::WM_KEYUP, vk, lParam);
}

}  // namespace

void RegisterSpeechMessages() {
    frame::TtsErrorMessage = plat::register_window_message("TtsErrorMessage");
    frame::TtsIndexMessage = plat::register_window_message("TtsIndexMessage");
    frame::TtsBufferMessage = plat::register_window_message("TtsBufferMessage");
}

void EmptyMainHook() {}

plat::LRESULT MainWndProc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    const auto [x, y] = plat::unpack_point_unsigned(lParam);

    if (frame::TtsIndexMessage && message == frame::TtsIndexMessage) speech::SpeechNotify(lParam);
    if (frame::UsbMouseDataMessage && message == frame::UsbMouseDataMessage) {
        if (access_methods::PointerMethodActive()) {
            // dx in the high half, dy in the low half, each signed.
            const plat::Point move = plat::unpack_point(wParam);
            access_methods::PointerButton(move.y, move.x, static_cast<uint32_t>(lParam));
        }
        return 1;
    }
    switch (message) {
    case plat::WM_CLOSE:
        // The logic thread powers off with the exit request; it saves, frees and then
        // tells this loop to end.
        plat::trace("window", "close request");
        frame::ExitRequested = 1;
        wake();
        return 0;
    case plat::WM_PAINT: ui::DisplayPaint(); return plat::def_window_proc(hwnd, message, wParam, lParam);
    case plat::WM_ERASEBKGND: return 1;
    case plat::WM_SETCURSOR: return 1;
    // The key context menu's owner-drawn items.
    case plat::WM_MEASUREITEM: return language::MeasureOwnerDrawItem(reinterpret_cast<plat::PopupMeasureItem*>(lParam));
    case plat::WM_DRAWITEM: return language::DrawOwnerDrawItem(reinterpret_cast<const plat::PopupDrawItem*>(lParam));
    case plat::WM_COPYDATA: {
        auto* cd = reinterpret_cast<const plat::CopyData*>(lParam);
        if (cd && (cd->dwData == 0xACAD || (cd->dwData >= 0xACAF && cd->dwData <= 0xACB2))) {
            speech::AcapelaNotify(cd->dwData, cd->lpData, cd->cbData);
            return 1;
        }
        return 0;
    }
    case plat::WM_KEYDOWN: return key_down(hwnd, wParam, lParam);
    case plat::WM_KEYUP: return key_up(hwnd, wParam, lParam);
    case plat::WM_CHAR:
        if (wParam >= 32 && wParam <= 255) {
            if (switch_keys_active() && frame::KeySwitchBits != 0 && (wParam == '1' || wParam == '2')) return 1;
            ui::MailboxPut(static_cast<uint32_t>(wParam));
            wake();
        }
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    case plat::WM_COMMAND: {
        uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
        if (((id >= 0x8019 && id <= 0x801C) || id == 0x8031) && !ui::MenuActive()) {
            frame::ContextCommand = id;
            ui::MailboxPut(0x4606);
            wake();
        }
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    }
    case plat::WM_MOUSEMOVE:
        if (access_methods::PointerMouseMessage(message, wParam)) return 0;
        if (wParam & plat::MK_LBUTTON) {
            device::TouchInput(x, y, 1);
            return plat::def_window_proc(hwnd, message, wParam, lParam);
        }
        if (access_methods::PointerMethodActive()) {
            access_methods::PointerClick(x, y);
            return plat::def_window_proc(hwnd, message, wParam, lParam);
        }
        return 0;
    case plat::WM_LBUTTONDOWN:
        device::NoteTouchActivity();
        access_methods::PointerMouseMessage(message, wParam);
        access_methods::PointerHitsClear();
        device::TouchInput(x, y, 1);
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    case plat::WM_LBUTTONUP:
        device::TouchInput(x, y, 0);
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    case plat::WM_RBUTTONUP:
        language::ShowKeyContextMenu(x, y);
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    case kMsgShowSoftKeyPad:
        device::SoftKeyPadShow(static_cast<uint32_t>(wParam));
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    // Sent by Close on another thread: the pad's windows and the screen under them are this
    // thread's to take down.
    case kMsgCloseSoftKeyPad: device::SoftKeyPadDestroy(); return 0;
    case kMsgShowCursor:
        plat::trace("window", "show cursor %d", static_cast<int>(wParam));
        plat::cursor_show(wParam != 0);
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    case kMsgCursorColours:
        access_methods::PointerSetCursorColor();
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    case kMsgMouseMove:
        if (wParam == 0) access_methods::MouseGoStep(lParam);
        return plat::def_window_proc(hwnd, message, wParam, lParam);
    default: return plat::def_window_proc(hwnd, message, wParam, lParam);
    }
}

int InitInstance(void* instance, int show_command) {
    (void)instance;
    // 1. One instance per device: a window of our class elsewhere gets the front.
    if (plat::HWND other = plat::find_window(frame::kAppClassName)) {
        plat::show_window(other, plat::SW_RESTORE);
        plat::set_foreground_window(other);
        return 0;
    }
    switch (plat::instance_claim(plat::device_root(), frame::kAppClassName)) {
    case plat::InstanceClaim::HandedOver:
        plat::trace("instance", "handed over to the first instance");
        return 0;
    case plat::InstanceClaim::Failed:
        plat::message_box(plat::instance_error(), "", plat::MB_OK);
        frame::StartupFailed = 1;
        return 0;
    case plat::InstanceClaim::First: break;
    }
    // The device is ours: what a save left half done when the power went is removed before
    // anything is read or saved.
    plat::remove_stale_temporaries();

    // 2. The main serial port.
    if (!frame::bVgxBoard) {
        if (!device::SerialOpen(device::g_mainPort, "COM3:", 57600, 1)) plat::message_box("Can't open main comm port", "", plat::MB_OK);
    }

    // 3. The version text on the bare screen.
    ui::DrawStartupVersion();

    // 4. The system memory division: the stand-in always grants it.
    plat::trace("memory", "division 300");

    // 5. The word-prediction server and the shared image decoder for icons.
    language::StartWordQServer();
    vocab::IconDecoderCreate();

    // 6. The speech dictionary must be in the root or on the card.
    if (!plat::file_exists("\\tts_us.dic")) {
        if (!plat::file_exists("\\Storage Card\\tts_us.dic")) {
            plat::message_box("Can't find \\Storage Card\\tts_us.dic", "", plat::MB_OK);
            frame::StartupFailed = 1;
            return 0;
        }
        plat::copy_file("\\Storage Card\\tts_us.dic", "\\tts_us.dic", false);
    }

    // 7. Fonts and the usage data log.
    ui::LoadFonts();
    apps::DataLogInit();

    // 8-9. The window class and the one full-screen pop-up window.
    plat::register_class(frame::kAppClassName, MainWndProc);
    frame::hMainWnd = plat::create_window(frame::kAppClassName, frame::kAppClassName, plat::WS_POPUP, 0, 0, 800, 600);
    if (!frame::hMainWnd) {
        frame::StartupFailed = 1;
        return 0;
    }
    plat::instance_set_restore_handler([] {
        if (!frame::hMainWnd) return;
        plat::show_window(frame::hMainWnd, plat::SW_RESTORE);
        plat::set_foreground_window(frame::hMainWnd);
        plat::trace("window", "restore");
    });

    // 10. The screen has 16 bits per pixel.
    frame::ColorScreen = 1;

    // 11. The pointer devices' services, and their USB-mouse check.
    device::InstallPointerHost(
        [](uint32_t message, uintptr_t wParam) {
            if (frame::hMainWnd) plat::post_message(frame::hMainWnd, message, wParam, 0);
        },
        [](int set) {
            if (!g_bypass_event) return;
            if (set) g_bypass_event->set();
            else g_bypass_event->reset();
        });
    access_methods::PointerTimerStart();

    // 12. Show the window; the mouse cursor is hidden as on the device.
    plat::show_window(frame::hMainWnd, show_command);
    plat::set_foreground_window(frame::hMainWnd);
    plat::update_window(frame::hMainWnd);
    plat::trace("window", "show cursor 0");

    // 13-14. The HID mouse client driver learns where to send its data.
    frame::UsbMouseDataMessage = plat::register_window_message("UsbMouseDataMessage");
    plat::RegKey key;
    if (!key.create(plat::RegRoot::LocalMachine, "Drivers\\HID\\ClientDrivers\\Mouse")) {
        FRAME_CHECK("Error creating key" && FALSE);
    } else if (!key.set_dword("SendTo", plat::window_id(frame::hMainWnd))) {
        FRAME_CHECK("Error setting value" && FALSE);
    }
    key.close();

    // 15. The USB mouse bypass event, cleared.
    g_bypass_event = plat::open_named_event("USB_MOUSE_DATA_BYPASS_EVENT", true, false);
    g_bypass_event->reset();

    // 16. The host's USB mouse, when host.ini names one, as the HID mouse client driver.
    plat::usb_mouse_start();
    return 1;
}

int LogicThreadProc(void*) {
    frame::LogicThreadId = plat::current_thread_id();
    try {
        LogicMain();
    } catch (const LogicThreadExit&) {
    }
    return 0;
}

int WinMain(void* instance, void*, const char*, int show_command) {
    InstallHooks();
    g_instance = instance;
    apps::ReadCardVersion();
    frame::BufInit();
    device::BoardBringUp();
    if (!InitInstance(instance, show_command)) return 0;

    static plat::Event wake_event(false, false);
    frame::WakeEvent = &wake_event;

    g_logic_thread = new plat::Thread;
    g_logic_thread->start("logic", [] { return LogicThreadProc(nullptr); });

    plat::Msg msg;
    while (!frame::QuitFlag) {
        int r = plat::get_message(&msg);
        if (r > 0) {
            plat::translate_message(msg);
            plat::dispatch_message(msg);
        }
    }
    return 1;
}

void FrameAtExit() {
    device::PointerPortsClose();
    device::SerialRelease(device::g_mainPort, 1);
}

bool LogicThreadRunning() { return g_logic_thread && g_logic_thread->running(); }

bool LogicThreadJoin(int64_t timeout_ms) {
    if (!g_logic_thread) return true;
    if (plat::clock_is_virtual()) {
        plat::clock_run_until([] { return !g_logic_thread->running(); }, timeout_ms);
        timeout_ms = 0;
    }
    return g_logic_thread->join(timeout_ms);
}

void EndProgramAtStartup() {
    plat::trace("shutdown", "start-up failed");
    frame::bHalted = 1;
    frame::StopFlag = 1;
    frame::QuitFlag = 1;
    plat::post_message(frame::hMainWnd, plat::WM_QUIT, 0, 0);
    throw LogicThreadExit{};
}

void ShutdownSaveAll() {
    plat::trace("shutdown", "begin");
    // 1. The USB mouse bypass event.
    if (g_bypass_event) {
        g_bypass_event->reset();
        g_bypass_event.reset();
    }
    plat::usb_mouse_stop();
    // 2. Both Bluetooth module ports.
    comm::BtModuleClose(comm::g_btModuleA, 1);
    comm::BtModuleClose(comm::g_btModuleB, 1);
    // 3. Everything that watches these flags stops.
    frame::bHalted = 1;
    frame::StopFlag = 1;
    // 4. The workers that watch StopFlag end on their own; they are joined where they
    //    are owned, so no fixed pause is needed here.
    // 5. Speech and tones.
    speech::SynthShutdown();
    device::ToneStop();
    // 6. The IrDA link.
    if (frame::status.OutMethod == 3) comm::IrdaShutdown();
    // The usage data log goes to the card when it changed since the last save.
    apps::DataLogShutdown();
    // 7. Free what the subsystems hold.
    vocab::DbFreeMemory();
    language::StopWordQServer(1);
    apps::HelpFreeBuffers();
    ui::DisplayFreeAll();
    ui::FreeProgressImages();
    ui::EditorsFree();
    device::LogPortFree();
    device::BatteryMonitorStop();
    vocab::IconsFree();
    vocabfiles::SceneFree();
    vocabfiles::FreeSequenceLists();
    apps::NotebookStopAutosave();
    device::SerialRelease(device::g_mainPort, 1);
    // 8. The UI loop ends.
    frame::QuitFlag = 1;
    plat::post_message(frame::hMainWnd, plat::WM_QUIT, 0, 0);
    plat::trace("shutdown", "done");
    throw LogicThreadExit{};
}

}  // namespace app
