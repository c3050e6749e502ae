// The soft key pad: its four keys, the window shade it slides in over, its key loop on the
// logic thread and its windows on the UI thread; the user keys menu and the song keys.
#include "SoftKeys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/Editor.h"
#include "ui/colour.h"
#include "ui/display_keys.h"
#include "frame/Settings.h"
#include "battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "tones.h"
#include "access/scan.h"
#include "frame/roof_hooks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "vocab/store.h"
#include "ui/prompts.h"
#include "speech/speech.h"
#include "ui/texts.h"
#include "language/elements.h"
#include "language/getnext.h"
#include "vocab/dbase.h"
#include "vocab/iconcats.h"
#include "vocab/icon_pictures.h"
#include "vocab/textentry.h"

namespace device {

namespace {

// Scratch buffer caller ids.
constexpr int kCallerToolsMessage = 213;
constexpr int kCallerSpokenLabel = 214;
constexpr int kCallerKeyMessage = 215;

constexpr const char* kPadClass = "ZYNSoftKeyPadClass";
constexpr const char* kShadeClass = "ZYNSoftKeyScreenClass";
constexpr const char* kPadTitle = "ZYNSoftKeys";
constexpr const char* kShadeTitle = "ZYNWindowShade";
constexpr uint32_t WS_EX_TOOLWINDOW_STYLE = 0x80;   // the shade's extended style (no taskbar button)

constexpr uint32_t kF9 = 0x78;
constexpr int KEY_GRID_PITCH_X = 88, KEY_GRID_PITCH_Y = 91;

// The database key of a user key's record: {239, key code}.
void user_key_record(int key, uint8_t out[2]) {
    out[0] = 239;
    out[1] = static_cast<uint8_t>(key);
}

frame::StringSetting& udk_setting(int key) {
    switch (key) {
    case UDK2_KEYCODE: return frame::status.Udk2;
    case UDK3_KEYCODE: return frame::status.Udk3;
    default: return frame::status.Udk1;
    }
}

void wake_logic() {
    if (frame::WakeEvent) frame::WakeEvent->set();
}

plat::LRESULT pad_proc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    const plat::Point p = plat::unpack_point(static_cast<uint64_t>(lParam));
    switch (message) {
    case plat::WM_LBUTTONDOWN: device::TouchInput(p.x, p.y, 1); return 0;
    case plat::WM_MOUSEMOVE:
        if (wParam & plat::MK_LBUTTON) device::TouchInput(p.x, p.y, 1);
        return 0;
    case plat::WM_LBUTTONUP: device::TouchInput(p.x, p.y, 0); return 0;
    case plat::WM_PAINT: SoftKeyPad().Paint(); return 0;
    case plat::WM_SETCURSOR: return 1;
    case plat::WM_KEYDOWN:
        if (wParam == kF9) {
            ui::PostKey(HW_TOOLS_KEYCODE);
            ui::PostKey(HW_TOOLS_KEYCODE | ui::KEY_RELEASE);
        } else if (wParam == plat::VK_ESCAPE) {
            SoftKeyPad().RequestClose();
        }
        return 0;
    default: return plat::def_window_proc(hwnd, message, wParam, lParam);
    }
}

plat::LRESULT shade_proc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    switch (message) {
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP: SoftKeyPad().RequestClose(); return 0;
    case plat::WM_PAINT: return 0;   // the dimmed frame buffer stays as it is
    case plat::WM_SETCURSOR: return 1;
    // The close of the pad, on the thread that owns the windows.
    case plat::WM_CLOSE: SoftKeyPad().Destroy(); return 0;
    default: return plat::def_window_proc(hwnd, message, wParam, lParam);
    }
}

void register_classes() {
    static std::once_flag once;
    std::call_once(once, [] {
        plat::register_class(kPadClass, pad_proc);
        plat::register_class(kShadeClass, shade_proc);
    });
}

// A quarter of each colour channel of the frame buffer: two RGB565 pixels a 32-bit word, each
// (p >> 2) & 0x39E7.
void dim_screen() {
    auto& scr = plat::screen();
    auto lock = scr.lock();
    uint16_t* p = scr.pixels();
    for (int i = 0; i < plat::kScreenWidth * plat::kScreenHeight; ++i) p[i] = static_cast<uint16_t>((p[i] >> 2) & 0x39E7);
    scr.mark_dirty();
}

uint32_t darker(uint32_t rgb, int step) {
    auto ch = [&](int shift) { return static_cast<uint32_t>(std::max(0, static_cast<int>((rgb >> shift) & 0xFF) - step)); };
    return ch(0) | ch(8) << 8 | ch(16) << 16;
}

// Lays the picture's pixels with their alpha over the key's colour, at the key's icon place.
void draw_tools_picture(plat::DC& dc, int x, int y, uint32_t colour) {
    std::string bytes, error;
    vocab::IconPicture picture;
    if (!plat::read_file(TOOLS_KEY_PICTURE, &bytes)) {
        plat::trace("softkeys", "no Tools key picture: not found");
        return;
    }
    if (!vocab::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &picture, &error)) {
        plat::trace("softkeys", "no Tools key picture: %s", error.c_str());
        return;
    }
    const int width = picture.width, height = picture.height;
    // The picture stands in the place of the key's icon, on the key's colour where it is
    // transparent: the icon drawn there before does not show through.
    const plat::Colour under = colour & 0xFFFFFF;
    plat::Bitmap work = plat::Bitmap::create(width, height, plat::PixelFormat::Bgrx32);
    if (!work.valid()) return;
    plat::DC wdc(work);
    wdc.fill_rect_inclusive(0, 0, width - 1, height - 1, under);
    for (int row = 0; row < height; ++row) {
        const uint32_t* line = picture.argb.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int column = 0; column < width; ++column) {
            const uint32_t p = line[column];   // 0xAARRGGBB
            const unsigned a = p >> 24;
            const plat::Colour base = work.colour_at(column, row);
            auto mix = [&](unsigned fg, unsigned bg) { return static_cast<uint8_t>((fg * a + bg * (255 - a) + 127) / 255); };
            const uint8_t r = mix(p >> 16 & 0xFF, plat::red_of(base)), g = mix(p >> 8 & 0xFF, plat::green_of(base)),
                          b = mix(p & 0xFF, plat::blue_of(base));
            work.set_pixel(column, row, static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 |
                                            static_cast<uint32_t>(r) << 16);
        }
    }
    dc.blit(x, y, width, height, work, 0, 0);
}

}  // namespace

SoftKeys& SoftKeyPad() {
    static auto* pad = new SoftKeys;
    return *pad;
}

void SoftKeyPadShow(uint32_t run) { SoftKeyPad().Show(run); }

void SoftKeyPadClose() { SoftKeyPad().Close(); }

void SoftKeyPadDestroy() { SoftKeyPad().Destroy(); }

// ---------------------------------------------------------------- the key loop

bool SoftKeys::Run(int* key) {
    m_bClosing = 0;
    if (!FRAME_CHECK(!m_bActive)) return false;
    m_bShown = 0;
    const uint32_t run = m_run.fetch_add(1) + 1;
    m_bActive = 1;
    ui::bSoftKeyPadShown = 1;
    access_methods::ScanStop();
    ui::InputFlush();
    // The shade covers the message window: its caret stops blinking (erased first, so the
    // screen the shade saves and restores holds no bar) until the pad is gone.
    ui::CaretBlinkStop();
    plat::trace("softkeys", "open");
    plat::post_message(frame::hMainWnd, WM_SHOW_SOFTKEYS, run, 0);
    int chosen = -1, idle_rounds = 0;
    while (chosen < 0 && !m_bClosing && !frame::StopFlag && !frame::ExitRequested) {
        const int code = ui::ReadInput(0);
        // A keyboard word reads as 0 too: it is never the Tools key. Esc closes the pad.
        if (code == 0 && ui::KeyboardWord != 0) {
            if (ui::KeyboardWord == 27) m_bClosing = 1;
        } else if (code == 0 || code == HW_TOOLS_KEYCODE) {
            chosen = HW_TOOLS_KEYCODE;
        } else if (code == 16 || code == 32 || code == 48) {
            chosen = SoftKeyCodeOfPosition(code);
        }
        if (chosen >= 0 || m_bClosing) break;
        // Waiting here is waiting for input, as in the pump, once a round of idle work ran.
        // Until the pad is up, the UI thread still has the input that came meanwhile to hand on.
        ui::LogicWaitingForInput = idle_rounds++ > 0 && m_bShown ? 1 : 0;
        device::IdleWork(1);
        ui::LogicWaitingForInput = 0;
        if (auto* check = frame::roofHooks.SoftKeyPadIdle.load()) check();
    }
    const bool closed = m_bClosing != 0;
    if (!closed && chosen >= 0 && key) *key = chosen;
    Close();
    ui::CaretShow(ui::edState.crntedit);
    plat::trace("softkeys", closed || chosen < 0 ? "closed" : "key %d", chosen);
    return !closed && chosen >= 0;
}

void SoftKeys::RequestClose() {
    m_bClosing = 1;
    wake_logic();
}

// ---------------------------------------------------------------- the windows

void SoftKeys::Show(uint32_t run) {
    // The loop may have ended before this message arrived, and another may have begun: nothing
    // to show then. A close sent from the logic thread is answered before this message, so the
    // flags read here are the last word until Show returns.
    if (!m_bActive || m_bClosing || run != m_run.load()) {
        plat::trace("softkeys", "show skipped: closed");
        return;
    }
    if (!FRAME_CHECK(!m_pbmpShade)) return;
    register_classes();
    access_methods::LedStateSave();
    m_pbmpShade = std::make_unique<ui::SavedArea>();
    ScreenAreaSave(*m_pbmpShade, 0, 0, ui::SCREEN_WIDTH, ui::SCREEN_HEIGHT);
    plat::HWND shade = plat::create_window(kShadeClass, kShadeTitle, plat::WS_POPUP | WS_EX_TOOLWINDOW_STYLE, 0, 0,
                                           ui::SCREEN_WIDTH, ui::SCREEN_HEIGHT);
    m_hwndShade = shade;
    plat::show_window(shade, plat::SW_SHOW);
    dim_screen();

    MakePadBitmap();
    plat::HWND pad = plat::create_window(kPadClass, kPadTitle, plat::WS_POPUP, m_x, m_y, 1, m_cy);
    m_hwndPad = pad;
    plat::show_window(pad, plat::SW_SHOW);
    plat::update_window(pad);
    // Slides in from the left edge over SOFTKEY_SLIDE_MS.
    const plat::Millis start = plat::now_ms();
    for (;;) {
        const int64_t elapsed = plat::now_ms() - start;
        const int width = static_cast<int>(std::min<int64_t>(elapsed * m_cx / SOFTKEY_SLIDE_MS, m_cx));
        plat::move_window(pad, m_x, m_y, std::max(width, 1), m_cy);
        plat::update_window(pad);
        if (width >= m_cx || m_bClosing) break;
        plat::sleep_ms(10);
    }
    access_methods::LedStateRestore();
    m_bShown = 1;
    // A close asked for while the pad came up takes effect now.
    if (!m_bActive || m_bClosing) Destroy();
}

void SoftKeys::Paint() {
    plat::HWND pad = m_hwndPad;
    plat::WindowRect r;
    if (!m_hdcPad || !plat::window_rect(pad, &r)) return;
    ui::ScreenDC guard;
    // The pad bitmap's right part, as much as the window is wide: it slides in from the edge.
    guard.dc().blit(r.x, r.y, r.width, r.height, m_bmpPad, m_cx - r.width, 0);
}

void SoftKeys::MakePadBitmap() {
    if (!FRAME_CHECK(m_hdcPad == nullptr)) m_hdcPad.reset();
    if (!m_bmpPad.valid()) {
        ui::ScreenDC guard;
        m_bmpPad = guard.dc().create_compatible_bitmap(m_cx, m_cy);
    }
    m_hdcPad = std::make_unique<plat::DC>(m_bmpPad);
    plat::DC& dc = *m_hdcPad;
    {
        ui::ScreenDC guard;
        dc.fill_rect_inclusive(0, 0, m_cx - 1, m_cy - 1, 0xDDDDDD);
        // The top edge: row 7 up to row 0, from white, darker by 20 each row.
        for (int row = 7; row >= 0; --row)
            dc.fill_rect_inclusive(0, row, m_cx - 1 - row, row, darker(0xFFFFFF, 20 * (7 - row)));
        // The right edge: 8 columns outward from width - 8, darker by 27 each.
        for (int i = 0; i < 8; ++i)
            dc.fill_rect_inclusive(m_cx - 8 + i, 0, m_cx - 8 + i, m_cy - 1, darker(0xDDDDDD, 27 * i));
        // The bottom edge: from height - 8 downward, darker by 27 each, as far as the bitmap
        // reaches.
        for (int i = 0; i < 16 && m_cy - 8 + i < m_cy; ++i)
            dc.fill_rect_inclusive(0, m_cy - 8 + i, m_cx - 1, m_cy - 8 + i, darker(0xDDDDDD, 27 * i));
    }
    DrawSoftKey(HW_TOOLS_KEYCODE, 0, &dc);
    for (int position = 16; position <= 48; position += 16) DrawSoftKey(SoftKeyCodeOfPosition(position), position, &dc);
}

void SoftKeys::Close() {
    m_bActive = 0;
    m_bClosing = 1;
    ui::bSoftKeyPadShown = 0;
    // The windows, the pad's bitmap and the saved screen are the UI thread's: the close runs
    // there (at once when that is this thread), so it never frees what a Show under way is
    // using. The send waits for a Show under way to end, and is answered before a show message
    // still queued, which then finds the pad closed. An ended UI thread answers nothing: the
    // send returns at once and what it held goes with the process.
    if (frame::hMainWnd && plat::is_window(frame::hMainWnd))
        plat::send_message(frame::hMainWnd, WM_CLOSE_SOFTKEYS, 0, 0);
    else
        Destroy();
}

void SoftKeys::Destroy() {
    m_bShown = 0;
    plat::HWND pad = m_hwndPad.exchange(nullptr), shade = m_hwndShade.exchange(nullptr);
    if (pad) plat::destroy_window(pad);
    if (shade) plat::destroy_window(shade);
    m_hdcPad.reset();
    if (m_pbmpShade) {
        ScreenAreaRestore(*m_pbmpShade, 0, 0);
        m_pbmpShade.reset();
    }
    m_bActive = 0;
    m_bClosing = 1;
    ui::bSoftKeyPadShown = 0;
}

void SoftKeys::Reset() {
    std::lock_guard lk(m_toolsLock);
    m_bToolsLoaded = false;
    m_szToolsLabel.clear();
    m_crTools = TOOLS_KEY_DEFAULT_COLOUR;
    m_hdcPad.reset();
    m_bmpPad = plat::Bitmap();
}

// ---------------------------------------------------------------- the Tools key

ToolsKeyDef ParseToolsKeyDef(const std::string& text, std::string* problem) {
    ToolsKeyDef def;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size() && lines.size() < 2) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    auto note = [&](const std::string& what) {
        if (problem) *problem += (problem->empty() ? "" : "; ") + what;
    };
    if (!lines.empty() && !lines[0].empty()) {
        if (lines[0].find('\0') != std::string::npos) {
            note("line 1 holds a NUL byte");
        } else if (lines[0].size() > TOOLS_KEY_LABEL_MAX) {
            note("line 1 is longer than 34 characters");
        } else {
            // A key shows 32 characters of it.
            def.label = lines[0].substr(0, ui::KEY_LABEL_SIZE - 1);
        }
    }
    if (lines.size() > 1 && !lines[1].empty()) {
        int v[4] = {-1, -1, -1, -1};
        int used = 0;
        const bool parsed = sscanf(lines[1].c_str(), "%d,%d,%d,%d%n", &v[0], &v[1], &v[2], &v[3], &used) == 4 &&
                            lines[1].find_first_not_of(" \t", static_cast<size_t>(used)) == std::string::npos;
        if (!parsed) {
            note("line 2 is not \"red,green,blue,flag\"");
        } else if (v[0] < 0 || v[0] > 255 || v[1] < 0 || v[1] > 255 || v[2] < 0 || v[2] > 255 || v[3] < 0 ||
                   v[3] > 1) {
            note("line 2 has a colour outside 0 to 255 or a flag other than 0 or 1");
        } else {
            def.colour = static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 |
                         static_cast<uint32_t>(v[2]) << 16 | (v[3] ? 0x80000000u : 0);
        }
    }
    return def;
}

void SoftKeys::LoadToolsKey() {
    if (m_bToolsLoaded) return;
    m_bToolsLoaded = true;
    ToolsKeyDef def;
    std::string bytes;
    if (plat::file_exists(TOOLS_KEY_DEF_FILE) && plat::read_file(TOOLS_KEY_DEF_FILE, &bytes)) {
        std::string problem;
        def = ParseToolsKeyDef(bytes, &problem);
        if (!problem.empty())
            plat::trace("softkeys", "refused part of %s: %s; its default is kept", TOOLS_KEY_DEF_FILE,
                        problem.c_str());
    }
    m_szToolsLabel = def.label;
    m_crTools = def.colour;
}

const char* SoftKeys::ToolsLabel() {
    std::lock_guard lk(m_toolsLock);
    LoadToolsKey();
    return m_szToolsLabel.c_str();
}

uint32_t SoftKeys::ToolsColour() {
    std::lock_guard lk(m_toolsLock);
    LoadToolsKey();
    return m_crTools;
}

// ---------------------------------------------------------------- keys

int SoftKeyPadPosition(int x, int y) {
    if (x < 0 || y < 0 || x >= SOFTKEY_PAD_WIDTH || y >= SOFTKEY_PAD_HEIGHT) return -1;
    // Truncating division: the 16 rows above the first key's top belong to it.
    return 16 * std::min((y + SOFTKEY_PAD_Y - ui::KEY_GRID_TOP) / KEY_GRID_PITCH_Y, 3);
}

int SoftKeyAtPoint(int x, int y) {
    const SoftKeys& pad = SoftKeyPad();
    if (!pad.Active() || pad.Closing()) return -1;
    return SoftKeyPadPosition(x, y);
}

int SoftKeyCodeOfPosition(int position) {
    switch (position) {
    case 0: return HW_TOOLS_KEYCODE;
    case 16: return UDK1_KEYCODE;
    case 32: return UDK2_KEYCODE;
    case 48: return UDK3_KEYCODE;
    default: frame::AssertFailed("\"user menu\" && 0", __FILE__, __LINE__); return 0;
    }
}

int SoftKeyPositionOfCode(int key) {
    if (IS_UDK(key)) return (key - UDK1_KEYCODE + 1) * 16;
    frame::AssertFailed("\"user key\" && 0", __FILE__, __LINE__);
    return 0;
}

int SoftKeyContents(int key, char** message, char* icon, char* label, uint32_t* colour) {
    if (!FRAME_CHECK(IS_UDK(key) || key == HW_TOOLS_KEYCODE)) return -1;
    if (key == HW_TOOLS_KEYCODE) {
        if (message) {
            if (!*message) *message = static_cast<char*>(frame::BufAlloc(kCallerToolsMessage, 64));
            if (!FRAME_CHECK(*message)) return -1;
            (*message)[0] = static_cast<char>(language::EL_FUNCTION);
            (*message)[1] = static_cast<char>(GOTO_TOOLBOX_FUNCTION);
            (*message)[2] = 0;
        }
        if (icon) snprintf(icon, ui::KEY_ICON_SIZE, "%s", "INV1S18L");
        if (label) snprintf(label, ui::KEY_LABEL_SIZE, "%s", SoftKeyPad().ToolsLabel());
        if (colour) *colour = SoftKeyPad().ToolsColour();
        return 2;
    }
    const char* text = udk_setting(key);
    const int length = static_cast<int>(strlen(text));
    if (message) {
        frame::BufRealloc(message, static_cast<size_t>(length) + 1, kCallerKeyMessage);
        if (!FRAME_CHECK(*message)) return -1;
        memcpy(*message, text, static_cast<size_t>(length) + 1);
    }
    uint8_t db_key[2];
    user_key_record(key, db_key);
    char icon_name[ui::KEY_ICON_SIZE] = "", label_text[ui::KEY_LABEL_SIZE] = "";
    uint32_t key_colour = 0xFFFFFF;
    vocab::RecordPartsOut parts;
    parts.iconName = icon_name;
    parts.label = label_text;
    parts.colour = &key_colour;
    vocab::DbReadRecord(vocab::SEQ_AREA, db_key, 2, parts);
    if (icon) snprintf(icon, ui::KEY_ICON_SIZE, "%s", icon_name);
    if (label) snprintf(label, ui::KEY_LABEL_SIZE, "%s", label_text);
    if (colour) *colour = key_colour;
    return length;
}

void SoftKeySetContents(int key, const char* message, const char* label, const char* icon, uint32_t colour) {
    if (!FRAME_CHECK(IS_UDK(key))) return;
    uint8_t db_key[2];
    user_key_record(key, db_key);
    vocab::DbDeleteRecord(vocab::SEQ_AREA, db_key, 2);
    if (message && message[0]) {
        vocab::RecordParts parts;
        parts.message = "hi";
        parts.messageLen = 2;
        parts.label = label;
        parts.iconName = icon;
        parts.colour = colour;
        vocab::DbWriteRecord(vocab::SEQ_AREA, db_key, 2, parts);
    }
    frame::StringSettingCopy(udk_setting(key), message ? message : "");
}

char* SoftKeyLabel(int position) {
    if (position != 0 && position != 16 && position != 32 && position != 48) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return nullptr;
    }
    char* out = static_cast<char*>(frame::BufAlloc(kCallerSpokenLabel, 64));
    if (!out) return nullptr;
    char* message = nullptr;
    char label[ui::KEY_LABEL_SIZE] = "";
    const int length = SoftKeyContents(SoftKeyCodeOfPosition(position), &message, nullptr, label, nullptr);
    const bool blank = strspn(label, " ") == strlen(label);
    if (length <= 0)
        snprintf(out, 64, "%s", ui::TXT[ui::PROMPT_EMPTY_KEY]);
    else if (frame::status.KeyPrompts && !blank)
        snprintf(out, 64, "%s", label);
    else
        snprintf(out, 64, "%s", message ? message : "");
    frame::BufFree(&message);
    return out;
}

namespace {

// Draws a key of the pad's column from its contents: at its pad position on the screen (dc
// null) or in the pad bitmap.
void draw_soft_key_as(int key, int position, const char* message, int length, const char* icon, const char* label,
                      uint32_t colour, plat::DC* dc) {
    ui::KeyDef def;
    ui::KeyDefInit(&def);
    snprintf(def.icon, ui::KEY_ICON_SIZE, "%s", icon);
    snprintf(def.label, ui::KEY_LABEL_SIZE, "%s", label);
    def.color = colour;
    def.keytype = 1;
    def.row = position >> 4;
    def.column = position & 15;
    def.defined = length > 0;
    def.x = def.column * KEY_GRID_PITCH_X + ui::KEY_GRID_LEFT;
    def.y = def.row * KEY_GRID_PITCH_Y + ui::KEY_GRID_TOP - (dc ? SOFTKEY_PAD_Y : 0);
    // The icon cache belongs to the grid's key places: the pad's keys lie over places 0x00 to
    // 0x30 of the screen below and would take (and leave) the icons cached for those.
    def.no_cache = 1;
    if (def.icon[0] == 0) {
        // Without an icon the key shows its text: the label, or without one the first 32
        // characters of the message.
        if (def.label[0] == 0 && message) snprintf(def.label, ui::KEY_LABEL_SIZE, "%.32s", message);
        if (def.label[0]) snprintf(def.icon, ui::KEY_ICON_SIZE, "%s", "TEXTICON");
    }
    ui::DrawKey(&def, 0, dc);
    if (key == HW_TOOLS_KEYCODE) {
        const ui::KeyBandOffsets& off = ui::KeyOffsets(1);
        ui::ScreenDC guard;
        plat::DC& target = guard.target(dc);
        draw_tools_picture(target, def.x + off.icon_x, def.y + off.icon_y[frame::status.LabelsOnTop ? 1 : 0],
                           def.color);
    }
}

}  // namespace

void DrawSoftKey(int key, int position, plat::DC* dc) {
    char* message = nullptr;
    char icon[ui::KEY_ICON_SIZE] = "", label[ui::KEY_LABEL_SIZE] = "";
    uint32_t colour = 0xFFFFFF;
    const int length = SoftKeyContents(key, &message, icon, label, &colour);
    draw_soft_key_as(key, position, message, length, icon, label, colour, dc);
    frame::BufFree(&message);
}

// ---------------------------------------------------------------- the user keys menu

namespace {

constexpr int kCallerUserKeyMessage = 212;
constexpr int kUserKeyMessageSize = 256;
// The longest message a user key holds, and its label.
constexpr int kUserKeyMessageMax = 240;
constexpr int kUserKeyLabelMax = ui::KEY_LABEL_SIZE - 1;
constexpr uint32_t kSelectedKeyFrame = 0x0033FF;
constexpr int kSelectedKeyFrameWidth = 7;

// The contents of a user key while the menu edits it.
struct UserKeyContents {
    std::string message;
    char label[ui::KEY_LABEL_SIZE] = "";
    char icon[ui::KEY_ICON_SIZE] = "";
    uint32_t colour = 0xFFFFFF;
};

// The menu's editing state: the selected key (pad position 16, 32 or 48), its contents, the
// message scratch buffer the text entry edits, whether the Clear key stands for its undo, and
// what the last clear took away.
struct UserKeysEditing {
    int position = 16;
    UserKeyContents key;
    UserKeyContents undo;
    char* buffer = nullptr;
    bool undo_pending = false;
} g_edit;

UserKeyContents load_user_key(int code) {
    UserKeyContents c;
    char* message = nullptr;
    const int length = SoftKeyContents(code, &message, c.icon, c.label, &c.colour);
    if (length > 0 && message) c.message.assign(message, static_cast<size_t>(length));
    frame::BufFree(&message);
    return c;
}

void store_selected_key() {
    SoftKeySetContents(SoftKeyCodeOfPosition(g_edit.position), g_edit.key.message.c_str(), g_edit.key.label,
                       g_edit.key.icon, g_edit.key.colour);
}

void select_user_key(int position) {
    g_edit.position = position;
    g_edit.key = load_user_key(SoftKeyCodeOfPosition(position));
}

// Chooses an icon from the icon categories (the vocabulary store's icon chooser): the chosen
// icon's name, or false when none was chosen.
bool ChooseIcon(int prompt, char* name, size_t size) {
    if (size) name[0] = 0;
    char label[33];
    return vocab::ChooseIcon(-1, name, size, label, sizeof label, prompt) != 0;
}

// Whether the battery allows a save; the error buzz and a notice when it does not.
bool battery_allows_save() {
    if (!device::BatteryLowNoCharger()) return true;
    device::Rasp();
    ui::PromptBox(ui::MB_OK, ui::PROMPT_BATTERIES_TOO_LOW_TO_SAVE);
    return false;
}

void UkKeyOption(int action, int key, const ui::MenuItem*);
void UkAssignOption(int action, int key, const ui::MenuItem*);
void UkIconOption(int action, int key, const ui::MenuItem*);
void UkLabelOption(int action, int key, const ui::MenuItem*);
void UkColourOption(int action, int key, const ui::MenuItem*);
void UkClearOption(int action, int key, const ui::MenuItem*);
void UkOkOption(int action, int key, const ui::MenuItem* item);

// The Clear item's text changes with its undo, so the table is not constant.
ui::MenuItem g_userKeysItems[] = {
    {UkKeyOption, -1, 1, ui::KeyAt(1, 0), 1, 0, 0, 0, 0, 0, 1},
    {UkKeyOption, -1, 1, ui::KeyAt(2, 0), 1, 0, 0, 0, 0, 0, 2},
    {UkKeyOption, -1, 1, ui::KeyAt(3, 0), 1, 0, 0, 0, 0, 0, 3},
    {UkAssignOption, -1, 1, ui::KeyAt(1, 2), 8, ui::PROMPT_ENTER_ASSIGNMENT},
    {UkIconOption, -1, 1, ui::KeyAt(4, 2), 0, ui::PROMPT_CHANGE_ICON},
    {UkLabelOption, -1, 1, ui::KeyAt(4, 3), 0, ui::PROMPT_CHANGE_LABEL},
    {UkColourOption, -1, 1, ui::KeyAt(4, 4), 0, ui::PROMPT_CHANGE_KEY_COLOR},
    // Clear stands at (1, 7), the right end of the row: at (1, 10) it would lie off the right
    // edge of the screen (x 885).
    {UkClearOption, -1, 1, ui::KeyAt(1, 7), 8, ui::PROMPT_CLEAR_KEY_CONTENTS},
    ui::CancelItem(ui::KeyAt(4, 7)),
    {UkOkOption, -1, 1, ui::KeyAt(4, 8), 0, ui::PROMPT_OK},
};
const ui::MenuTab kUserKeysMenu = {0, g_userKeysItems};
constexpr int kClearItem = 7;

void set_clear_key(bool undo_pending) {
    g_edit.undo_pending = undo_pending;
    g_userKeysItems[kClearItem].text = undo_pending ? ui::PROMPT_UNDO_CLEAR_KEY_CONTENTS : ui::PROMPT_CLEAR_KEY_CONTENTS;
}

// Redraws the menu after a change: the undo of a clear is offered only until the next change,
// so the Clear key goes back to Clear before anything is drawn (drawn first, the key would
// still offer an undo that is no longer pending).
void redraw_user_keys_menu() {
    set_clear_key(false);
    ui::MenuRedraw();
}

// The selected key from the editing state, framed; the others as the pad shows them.
void UkKeyOption(int action, int key, const ui::MenuItem*) {
    const int position = (key >> 4) * 16;
    if (action == ui::MENU_DRAW) {
        if (position != g_edit.position) {
            DrawSoftKey(SoftKeyCodeOfPosition(position), position, nullptr);
            return;
        }
        draw_soft_key_as(SoftKeyCodeOfPosition(position), position, g_edit.key.message.c_str(),
                         static_cast<int>(g_edit.key.message.size()), g_edit.key.icon, g_edit.key.label,
                         g_edit.key.colour, nullptr);
        const int x = ui::KEY_GRID_LEFT, y = (position >> 4) * KEY_GRID_PITCH_Y + ui::KEY_GRID_TOP;
        const int right = x + KEY_GRID_PITCH_X - 1, bottom = y + KEY_GRID_PITCH_Y - 1, w = kSelectedKeyFrameWidth;
        ui::FillRectColor(x, y, right, y + w - 1, kSelectedKeyFrame);
        ui::FillRectColor(x, bottom - w + 1, right, bottom, kSelectedKeyFrame);
        ui::FillRectColor(x, y, x + w - 1, bottom, kSelectedKeyFrame);
        ui::FillRectColor(right - w + 1, y, right, bottom, kSelectedKeyFrame);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    store_selected_key();
    select_user_key(position);
    plat::trace("softkeys", "user key %d selected", SoftKeyCodeOfPosition(position));
    redraw_user_keys_menu();
}

void UkAssignOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // The message as readable text (function elements by their names) in the preview
        // panel below the key, row 2, which holds no item right of user key 2; the key keeps
        // its own text.
        vocab::DrawKeyMessagePreview(key, g_edit.key.message.c_str(), 1, "");
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    snprintf(g_edit.buffer, kUserKeyMessageSize, "%s", g_edit.key.message.c_str());
    int length = 0;
    if (vocab::EditTextBuffer(kUserKeyMessageMax, g_edit.buffer, &length, ui::TXT[ui::PROMPT_ENTER_ASSIGNMENT_THEN_OK], 1,
                              nullptr, 0))
        g_edit.key.message.assign(g_edit.buffer, static_cast<size_t>(std::clamp(length, 0, kUserKeyMessageMax)));
    redraw_user_keys_menu();
}

void UkIconOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char name[ui::KEY_ICON_SIZE];
    if (ChooseIcon(ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON, name, sizeof name))
        snprintf(g_edit.key.icon, ui::KEY_ICON_SIZE, "%s", name);
    redraw_user_keys_menu();
}

void UkLabelOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char label[ui::KEY_LABEL_SIZE];
    snprintf(label, sizeof label, "%s", g_edit.key.label);
    int length = 0;
    if (vocab::EditTextBuffer(kUserKeyLabelMax, label, &length, ui::TXT[ui::PROMPT_SPELL_LABEL], 0, nullptr, 0))
        snprintf(g_edit.key.label, ui::KEY_LABEL_SIZE, "%s", label);
    redraw_user_keys_menu();
}

void UkColourOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const char* shown = g_edit.key.label[0] ? g_edit.key.label : g_edit.key.message.c_str();
    uint32_t colour = g_edit.key.colour;
    if (ui::PickKeyColor(shown, g_edit.key.icon, &colour)) g_edit.key.colour = colour;
    redraw_user_keys_menu();
}

void UkClearOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!g_edit.undo_pending) {
        g_edit.undo = g_edit.key;
        g_edit.key.message.clear();
        g_edit.key.label[0] = 0;
        g_edit.key.icon[0] = 0;
        // White, the flag bits kept.
        g_edit.key.colour = (g_edit.key.colour & 0xFF000000u) | 0xFFFFFF;
        redraw_user_keys_menu();
        set_clear_key(true);
        ui::MenuDrawItem(kClearItem);
    } else {
        g_edit.key = g_edit.undo;
        redraw_user_keys_menu();
    }
}

void UkOkOption(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    store_selected_key();
    ui::MenuOk(action, key, item);
}

}  // namespace

void UserKeysMenu() {
    if (!battery_allows_save()) return;
    g_edit.buffer = static_cast<char*>(frame::BufAlloc(kCallerUserKeyMessage, kUserKeyMessageSize));
    if (!FRAME_CHECK(g_edit.buffer)) return;
    set_clear_key(false);
    select_user_key(16);
    ui::MenuRun(&kUserKeysMenu, ui::MenuCount(g_userKeysItems), ui::PROMPT_SELECT_USER_KEY, 0, 1, 0);
    set_clear_key(false);
    frame::BufFree(&g_edit.buffer);
}

// ---------------------------------------------------------------- the songs

void PlaySongPhrase(int arg) {
    const int song = arg - 64;
    if (song < 0 || song >= speech::NUMSONGS) {
        device::Rasp();
        return;
    }
    if (frame::status.SpeechOn) {
        speech::SpeakString(speech::SongTable[song].notes);
        speech::SpeechFlush(1);
    }
}

namespace {

int g_chosenSong = -1;

// A song key's index: three keys of three columns each a row.
int song_of_key(int key) { return (key >> 4) * 3 + (key & 15) / 3; }

void SongOption(int action, int key, const ui::MenuItem*) {
    const int song = song_of_key(key);
    if (song < 0 || song >= speech::NUMSONGS) return;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, 11, speech::SongTable[song].name, 1, ui::WHITE | ui::COLOR_FILL, 0);
    } else if (action == ui::MENU_INCREASE) {
        g_chosenSong = song;
        ui::MenuEnd();
    }
}

constexpr ui::MenuItem kSongItems[] = {
    {SongOption, -1, 1, ui::KeyAt(0, 0), 11}, {SongOption, -1, 1, ui::KeyAt(0, 3), 11}, {SongOption, -1, 1, ui::KeyAt(0, 6), 11},
    {SongOption, -1, 1, ui::KeyAt(1, 0), 11}, {SongOption, -1, 1, ui::KeyAt(1, 3), 11}, {SongOption, -1, 1, ui::KeyAt(1, 6), 11},
    {SongOption, -1, 1, ui::KeyAt(2, 0), 11}, {SongOption, -1, 1, ui::KeyAt(2, 3), 11}, {SongOption, -1, 1, ui::KeyAt(2, 6), 11},
    {SongOption, -1, 1, ui::KeyAt(3, 0), 11}, {SongOption, -1, 1, ui::KeyAt(3, 3), 11}, {SongOption, -1, 1, ui::KeyAt(3, 6), 11},
    {SongOption, -1, 1, ui::KeyAt(4, 0), 11}, {SongOption, -1, 1, ui::KeyAt(4, 3), 11},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kSongMenu = {0, kSongItems};

}  // namespace

int ChooseSongMenu() {
    g_chosenSong = -1;
    ui::MenuRun(&kSongMenu, ui::MenuCount(kSongItems), ui::PROMPT_SELECT_SONG, 0, 1, 0);
    return g_chosenSong;
}

// ---------------------------------------------------------------- the screen audit's openers

namespace {

void AuditUserKeys() { UserKeysMenu(); }
void AuditSongs() { ChooseSongMenu(); }
TOLVERN_MENU_AUDIT(kUserKeysMenu, "", AuditUserKeys);
TOLVERN_MENU_AUDIT(kSongMenu, "", AuditSongs);

}  // namespace

}  // namespace device
