// The progress panel shown while a long operation runs: its message, a counter or an animated
// picture advanced by the software-timer thread, and a Cancel key; and the progress pictures.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "display_keys.h"
#include "fonts.h"
#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "toolkit_hooks.h"
#include "touch_layers.h"
#include "frame/timers.h"
#include "menu.h"
#include "menu_internal.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

namespace {

constexpr int kPanelX = 220, kPanelWidth = 360;
constexpr int kTimerPeriod = 200 / 10;                 // 20 units of 10 ms
constexpr int kStepsWithoutReport = (1000 / 200) * 30;  // 150 animation steps
constexpr int kMaxPictureWidth = 230;                   // eProgWidthWithBtn
constexpr int kMaxPictureHeight = 75;
constexpr int kPictureBottom = 335;
constexpr int kMaxPictureFiles = 1000;
constexpr int64_t kMaxPictureFileBytes = 4 << 20;

// The panels alive and the one the animation timer advances; under ProgramLock (the timer
// callback runs holding it).
ProgressBox* s_current = nullptr;
std::vector<ProgressBox*>& LivePanels() {
    static auto* live = new std::vector<ProgressBox*>;
    return *live;
}
bool IsLive(const ProgressBox* p) {
    const auto& live = LivePanels();
    return p && std::find(live.begin(), live.end(), p) != live.end();
}

// The progress pictures; under the screen guard.
struct ProgressPictures {
    bool loaded = false;
    int count = 0;                       // s_iNumFiles
    std::vector<plat::Bitmap> pictures;  // 8-bit, display palette; invalid when one failed to load
    int width = 0, height = 0;           // s_iProgImgWidth, s_iProgImgHeight
    plat::Bitmap compose;                // the memory bitmap a picture is put together in
};
ProgressPictures& Pictures() {
    static auto* p = new ProgressPictures;
    return *p;
}

uint32_t ReadLE32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// The counter text: the format with its first "%d" replaced by the value and "%%" as "%";
// any other "%" stands for itself (the format is never handed to printf).
void FormatCounter(const char* format, int value, char* out, size_t size) {
    std::string text;
    bool used = false;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else if (!used && p[0] == '%' && p[1] == 'd') {
            text += std::to_string(value);
            used = true;
            ++p;
        } else {
            text += *p;
        }
    }
    snprintf(out, size, "%s", text.c_str());
}

void LiftPressedKey() {
    KeyPressCancel();
    if (KeyShownPressed()) ClearKeyPressed(KeyHit{});
}

void AnimationTimerCallback() { ProgressAnimationTick(); }

}  // namespace

// The animation timer's callback (timer thread, ProgramLock held): advances the current
// animated panel.
void ProgressAnimationTick() {
    if (frame::bHalted.load()) return;
    ProgressBox* p = s_current;
    if (p && IsLive(p) && p->m_bActive) p->Update(-1);
}

// ---------------------------------------------------------------- pictures

void LoadProgressImages() {
    int count = 0;
    char path[64];
    while (count < kMaxPictureFiles) {
        snprintf(path, sizeof path, "\\Storage Card\\SYSTEM\\PROGIND\\%d.ZYN", count);
        if (frame::access(path, 0) != 0) break;
        ++count;
    }
    if (count == 0) return;   // the next panel looks again

    std::vector<plat::Bitmap> pictures(static_cast<size_t>(count));
    int width = 0, height = 0;
    for (int i = 0; i < count; ++i) {
        snprintf(path, sizeof path, "\\Storage Card\\SYSTEM\\PROGIND\\%d.ZYN", i);
        std::string bytes;
        plat::File f;
        if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) continue;
        const int64_t size = f.size();
        f.close();
        if (size < 14 || size > kMaxPictureFileBytes || !plat::read_file(path, &bytes) || bytes.size() < 14) {
            plat::trace("progress", "picture %d unreadable", i);
            continue;
        }
        const uint32_t w = ReadLE32(bytes, 6), h = ReadLE32(bytes, 10);
        if (w == 0 || h == 0 || w > static_cast<uint32_t>(SCREEN_WIDTH) || h > static_cast<uint32_t>(SCREEN_HEIGHT)) {
            plat::trace("progress", "picture %d has a bad size %ux%u", i, w, h);
            continue;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        if (height > kMaxPictureHeight) frame::AssertFailed("s_iProgImgHeight <= 75", __FILE__, __LINE__);
        if (width > kMaxPictureWidth) frame::AssertFailed("s_iProgImgWidth <= eProgWidthWithBtn", __FILE__, __LINE__);
        plat::Bitmap bmp = plat::Bitmap::create(width, height, plat::PixelFormat::Indexed8, plat::RowOrder::TopDown,
                                                PaletteColours());
        if (!bmp.valid()) continue;
        if (DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height,
                                   bmp.bits(), bmp.stride()))
            pictures[static_cast<size_t>(i)] = std::move(bmp);
    }

    ScreenDC guard;
    ProgressPictures& p = Pictures();
    p.pictures = std::move(pictures);
    p.count = count;
    p.width = width;
    p.height = height;
    p.compose = width > 0 ? guard.dc().create_compatible_bitmap(width, height) : plat::Bitmap();
    p.loaded = true;
}

void FreeProgressImages() {
    ScreenDC guard;
    ProgressPictures& p = Pictures();
    if (!p.loaded) return;
    p.pictures.clear();
    p.compose = plat::Bitmap();
    p.count = 0;
    p.width = p.height = 0;
    p.loaded = false;
}

int ProgressImageCount() {
    ScreenDC guard;
    return Pictures().count;
}

// ---------------------------------------------------------------- the panel

ProgressBox::ProgressBox(const char* message, int cancel, int mode, const char* format) {
    // Whether it has a Cancel key and its mode; the running state of the menu below is kept.
    cancel_ = cancel ? 1 : 0;
    if (mode < MODE_MESSAGE || mode > MODE_ANIMATION) {
        frame::AssertFailed("iMode >= 0 && iMode <= 2", __FILE__, __LINE__);
        mode = MODE_MESSAGE;
    }
    mode_ = mode;
    if (!cancel_ && mode_ == MODE_MESSAGE) {
        frame::ProgramLockGuard lock;
        for (const ProgressBox* p : LivePanels())
            if (p->holds_nested_ && p->m_bActive) held_ = true;
        if (held_) {
            LivePanels().push_back(this);
            return;
        }
    }
    saved_running_ = menu_detail::RunningState();
    // The panel joins the live panels and takes a timer for its progress or animation.
    {
        frame::ProgramLockGuard lock;
        previous_ = s_current;
        LivePanels().push_back(this);
        if (mode_ != MODE_MESSAGE) {
            timer_ = frame::TimerAlloc();
            if (timer_ >= frame::TIMERS) timer_ = -1;
        }
        // An animated panel below stands still while this one covers it (it would draw over it).
        if (IsLive(previous_) && previous_->timer_ >= 0) frame::TimerStop(previous_->timer_);
        s_current = nullptr;
        if (timer_ >= 0) {
            if (mode_ == MODE_ANIMATION) {
                s_current = this;
                frame::TimerSet(timer_, kTimerPeriod, AnimationTimerCallback);
            } else {
                frame::TimerSet(timer_, kTimerPeriod, nullptr);
            }
            frame::TimerRestart(timer_);
        }
    }
    // Menu messages stay off while a panel shows.
    saved_suppression_ = menuState.MenuMessageSuppressed.load();
    menuState.MenuMessageSuppressed = 1;
    ++menuState.ProgressActive;
    ++keyDraw.ModalPanelCount;
    // Without animations an animated panel shows its message only; a panel with Cancel or
    // progress is tall.
    const int given_mode = mode_;
    if (!frame::Globals.WWUseAnimation && mode_ == MODE_ANIMATION) mode_ = MODE_MESSAGE;
    tall_ = cancel_ || given_mode != MODE_MESSAGE;
    top_ = tall_ ? 140 : 198;
    height_ = tall_ ? 200 : 132;
    // The animation's pictures are loaded once.
    bool loaded;
    {
        ScreenDC guard;
        loaded = Pictures().loaded;
    }
    if (!loaded) LoadProgressImages();
    // The lamps are kept and a key shown pressed is let go.
    access_methods::LedStateSave();
    LiftPressedKey();
    // The Cancel key's place and the progress text's format (with a %d for the percentage).
    cancel_key_ = mode_ != MODE_MESSAGE && cancel_ ? 21 : 20;
    const char* fmt = format && strlen(format) < sizeof format_ ? format : TXT[PROMPT_PERCENT_COMPLETE];
    snprintf(format_, sizeof format_, "%s", fmt);
    if (!strstr(format_, "%d") && strlen(format_) + 3 < sizeof format_) strcat(format_, " %d");
    // The one-item menu of the Cancel key.
    cancel_item_ = menu_detail::CancelButton();
    cancel_item_.key = cancel_key_;
    cancel_menu_ = MenuTab{1081, &cancel_item_};
    // The screen under the panel and the menu below are kept; the panel's frame is drawn.
    ScreenAreaSave(saved_area_, kPanelX, top_, kPanelWidth, height_);
    const menu_detail::MenuSnapshot below = menu_detail::Current();
    saved_table_ = below.table;
    saved_count_ = below.count;
    Draw3DFrame(kPanelX, top_, kPanelWidth, height_);
    FillRectColor(224, top_ + 4, 575, top_ + height_ - 5, YELLOW);
    // The Cancel menu runs while the panel shows.
    message_[0] = 0;
    MenuSetCurrent(&cancel_menu_, cancel_ ? 1 : 0);
    menu_detail::SetRunningState(1);
    // An over-long message is refused and the panel shows an empty one.
    const char* text = message ? message : "";
    if (strlen(text) > static_cast<size_t>(MAX_MENU_MSG))
        frame::AssertFailed("iLen <= MAX_MENU_MSG", __FILE__, __LINE__);
    else
        snprintf(message_, sizeof message_, "%s", text);
    DrawMessagePart();
    {
        char line[128];
        menu_detail::TraceText(message_, line, sizeof line);
        plat::trace("menu", "progress open \"%s\" cancel %d mode %d", plat::trace_quoted(line, {.latin1 = true}).c_str(), cancel_, mode_);
    }
    {
        // From here the animation timer's callback may step the panel.
        frame::ProgramLockGuard lock;
        m_bActive = 1;
    }
    if (cancel_) {
        // Presses still queued were made on the screen below: none of them is the Cancel key's.
        InputFlush();
        access_methods::ScanRestart();
    }
    access_methods::LedStateRestore();
}

ProgressBox::~ProgressBox() {
    if (m_bActive) Close();
    frame::ProgramLockGuard lock;
    auto& live = LivePanels();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (ProgressBox* p : live)
        if (p->previous_ == this) p->previous_ = previous_;
    if (s_current == this) s_current = nullptr;
    if (timer_ >= 0) frame::TimerFree(&timer_);
}

void ProgressBox::SetMessage(const char* text) {
    if (held_) return;
    if (!text) text = "";
    if (strlen(text) > static_cast<size_t>(MAX_MENU_MSG)) {
        frame::AssertFailed("iLen <= MAX_MENU_MSG", __FILE__, __LINE__);
        return;
    }
    if (strcmp(text, message_) == 0) return;
    snprintf(message_, sizeof message_, "%s", text);
    DrawMessagePart();
}

void ProgressBox::DrawMessagePart() {
    FillRectColor(224, top_ + 4, 575, top_ + 127, YELLOW);
    if (cancel_) {
        // The cell map of the screen below is kept once, for Close.
        if (!cells_saved_) {
            memcpy(saved_cells_, menuState.MenuCellMap, sizeof saved_cells_);
            cells_saved_ = true;
        }
        memset(menuState.MenuCellMap, 0, sizeof menuState.MenuCellMap);
        const int slot = (cancel_key_ >> 4) * 16 + (cancel_key_ & 15);
        if (slot < MENU_CELLS) menuState.MenuCellMap[slot] = MENU_CELL_USED;
        menu_detail::DrawItem(cancel_item_, 0);
    }
    char text[BUF256];
    const size_t n = strnlen(message_, sizeof text - 2);   // the text routine takes up to 254 characters
    memcpy(text, message_, n);
    text[n] = 0;
    const int bottom = top_ + (tall_ ? 111 : 121);
    DrawTextInRect(YELLOW, BLACK, 5, text, plat::Rect{228, top_ + 5, 572, bottom},
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK);
    if (mode_ != MODE_MESSAGE) Draw();
}

void ProgressBox::Draw() {
    if (held_) return;
    frame::ProgramLockGuard lock;
    const int right = cancel_ ? 442 : 572;
    const int top = tall_ ? 262 : 330, bottom = tall_ ? 322 : 390;
    if (mode_ == MODE_COUNTER) {
        char text[BUF256];
        FormatCounter(format_, last_value_, text, sizeof text - 1);
        FillRectColor(228, top, right, bottom, YELLOW);
        DrawTextInRect(YELLOW, BLACK, 5, text, plat::Rect{228, top, right, bottom},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        return;
    }
    if (mode_ != MODE_ANIMATION) return;
    ScreenDC guard;
    ProgressPictures& p = Pictures();
    if (last_value_ < 0 || last_value_ >= p.count || static_cast<size_t>(last_value_) >= p.pictures.size()) return;
    const plat::Bitmap& picture = p.pictures[static_cast<size_t>(last_value_)];
    if (!picture.valid() || !p.compose.valid()) return;
    const int w = std::min(picture.width(), p.compose.width()), h = std::min(picture.height(), p.compose.height());
    const int x = 228 + (right - w - 228) / 2;
    const int y = std::min(top, kPictureBottom + 1 - h);
    plat::DC compose(p.compose);
    compose.fill_rect_inclusive(0, 0, w - 1, h - 1, YELLOW);
    compose.transparent_blit(0, 0, w, h, picture, 0, 0, w, h, WHITE);
    guard.dc().blit(x, y, w, h, compose, 0, 0);
    ScreenAreaChanged(guard, x, y, w, h);
}

void ProgressBox::Update(int value) {
    frame::ProgramLockGuard lock;
    if (!m_bActive) return;
    if (mode_ == MODE_COUNTER) {
        if (timer_ >= 0 && frame::TimerRemaining(timer_) != 0) return;   // at most once a period
        if (value != last_value_) {
            last_value_ = value;
            Draw();
        }
        if (timer_ >= 0) frame::TimerRestart(timer_);
    } else if (mode_ == MODE_ANIMATION) {
        if (value >= 0) {
            if (timer_ >= 0 && s_current == this && frame::TimerRemaining(timer_) == 0) frame::TimerRestart(timer_);
            steps_ = 0;
            return;
        }
        int count;
        {
            ScreenDC guard;
            count = Pictures().count;
        }
        // Without pictures there is nothing to animate; the panel works on.
        if (steps_ >= kStepsWithoutReport || count == 0) return;
        last_value_ = (last_value_ + 1) % count;
        Draw();
        if (timer_ >= 0) frame::TimerRestart(timer_);
        ++steps_;
    }
}

void ProgressBox::Close() {
    if (held_) return;
    if (!m_bActive) {
        frame::AssertFailed("m_bActive", __FILE__, __LINE__);
        return;
    }
    {
        frame::ProgramLockGuard lock;
        m_bActive = 0;   // the animation timer's callback leaves the panel alone from here
        if (timer_ >= 0) frame::TimerFree(&timer_);
        if (s_current == this || s_current == nullptr) {
            // The panel below animates again.
            s_current = IsLive(previous_) && previous_->m_bActive ? previous_ : nullptr;
            if (s_current && s_current->mode_ == MODE_ANIMATION && s_current->timer_ >= 0)
                frame::TimerRestart(s_current->timer_);
        }
    }
    LiftPressedKey();
    access_methods::LedStateSave();
    --menuState.ProgressActive;
    menuState.MenuMessageSuppressed = menuState.ProgressActive.load() > 0 || saved_suppression_ ? 1 : 0;
    ScreenAreaRestore(saved_area_, kPanelX, top_);
    MenuSetCurrent(saved_table_, saved_count_);
    menu_detail::SetRunningState(saved_running_);
    if (cancel_) {
        if (cells_saved_) memcpy(menuState.MenuCellMap, saved_cells_, sizeof menuState.MenuCellMap);
        access_methods::ScanRestart();
    }
    InputFlush();
    access_methods::LedStateRestore();
    --keyDraw.ModalPanelCount;
    plat::trace("menu", "progress close cancelled %d", cancelled_ ? 1 : 0);
}

bool ProgressBox::CheckCancel() {
    if (!m_bActive || !cancel_ || cancelled_) return cancelled_;
    for (;;) {
        const int code = ReadInput(0);
        if (code < 0) break;
        const uint32_t word = code == 0 ? KeyboardWord : 0;
        if (code == KEY_SPEAK) {
            SpeakDisplayText();
            continue;
        }
        if (code == KEY_MENU || code == KEY_UDK1 || code == KEY_UDK2 || code == KEY_UDK3)
            continue;
        // Only while the panel's own menu is the current one (no box or panel over it).
        if (menu_detail::Current().table != &cancel_menu_) break;
        menu_detail::HandleInput(code, word);
        if (!MenuActive() && menuState.menu_result.load() == MENU_RESULT_CANCEL) {
            cancelled_ = true;
            break;
        }
    }
    return cancelled_;
}

}  // namespace ui
