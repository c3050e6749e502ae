// Message boxes: the panel's layout and drawing, scripted answers for headless runs, and the
// interactive wait for a pen click or key routed by the front end.
#include "msgbox.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "sync.h"
#include "textdraw.h"
#include "trace.h"
#include "window.h"

namespace plat {
namespace {

// Draws a modal panel and returns the button that answers it. message_box takes the single turn,
// measures the text into a Layout, saves the pixels beneath, draws, and puts them back at the end.
// Scripted mode settles the answer at once; interactive mode publishes a Showing record and sleeps
// on its event until a pen, key or cancel call from another thread settles it through
// answer_locked. State's mutex guards the mode, the script and the published record, and is taken
// before the screen lock where both are needed.
constexpr int kTextPx = 18;
constexpr int kCaptionPx = 18;
constexpr int kBorder = 2;
constexpr int kMargin = 16;
constexpr int kTitlePad = 6;
constexpr int kButtonH = 36;
constexpr int kButtonMinW = 96;
constexpr int kButtonPad = 24;
constexpr int kButtonGap = 16;
constexpr int kMinPanelW = 280;
constexpr int kMaxPanelW = 640;
constexpr int kMaxPanelH = 560;

uint16_t border_colour() { return Screen::rgb565(0x30, 0x30, 0x30); }
uint16_t title_colour() { return Screen::rgb565(0x00, 0x30, 0x80); }
uint16_t panel_colour() { return Screen::rgb565(0xFF, 0xFF, 0xFF); }
uint16_t text_colour() { return Screen::rgb565(0, 0, 0); }
uint16_t button_colour() { return Screen::rgb565(0xDD, 0xDD, 0xDD); }
uint16_t pressed_colour() { return Screen::rgb565(0x60, 0x60, 0x60); }

const char* label_of(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDRETRY: return "Retry";
        default: return "";
    }
}

std::vector<int> buttons_for(uint32_t flags) {
    // The low four bits pick the set, so icon bits do not disturb it: 0x34 gives 4, Yes and No.
    // The order matters beyond drawing: the first entry is the Return key's and the script's
    // fallback, the last one is the cancel answer. No case yields an empty list, which front() and
    // back() rely on.
    switch (flags & 0xF) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

bool offers(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

struct Layout {
    ScreenRect panel;
    ScreenRect title;
    ScreenRect text_area;
    std::string caption;
    std::vector<std::string> lines;
    int line_h = 0;
    std::vector<int> ids;
    std::vector<ScreenRect> buttons;
};

ScreenRect shrink(const ScreenRect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

Layout make_layout(const std::string& text, const std::string& caption, const std::vector<int>& ids) {
    Layout L;
    L.caption = caption;
    L.ids = ids;
    L.line_h = text_line_height(kTextPx);
    const int title_h = text_line_height(kCaptionPx) + 2 * kTitlePad;

    int button_w = kButtonMinW;
    // All buttons share the width of the widest label, so the row can be placed with one fixed
    // step.
    for (int id : ids) button_w = std::max(button_w, text_width(label_of(id), kTextPx) + kButtonPad);
    const int n = static_cast<int>(ids.size());
    // Gaps lie between buttons only: two buttons of 96 take 2 * 96 + 16 = 208 pixels.
    const int row_w = n * button_w + (n - 1) * kButtonGap;

    const int max_text_w = kMaxPanelW - 2 * kBorder - 2 * kMargin;
    L.lines = wrap_text(text, kTextPx, max_text_w);
    // The three margins are above the text, between text and buttons, and below the buttons. What
    // is left of kMaxPanelH goes to text lines.
    const int fixed_h = 2 * kBorder + title_h + 3 * kMargin + kButtonH;
    // The inner max prevents a division by zero; the outer one keeps at least one line, so back()
    // below is valid after the cut. With 436 pixels left and lines of 24, 18 lines fit.
    const size_t max_lines = static_cast<size_t>(std::max(1, (kMaxPanelH - fixed_h) / std::max(1, L.line_h)));
    if (L.lines.size() > max_lines) {
        // Too long for the screen: the last line that fits ends in "...".
        L.lines.resize(max_lines);
        std::string& last = L.lines.back();
        while (!last.empty() && text_width(last + "...", kTextPx) > max_text_w) last.pop_back();
        last += "...";
    }
    int widest = 0;
    for (const auto& line : L.lines) widest = std::max(widest, text_width(line, kTextPx));
    const int caption_w = text_width(caption, kCaptionPx) + 2 * kTitlePad;

    const int content_w = std::max({widest, row_w, caption_w});
    // The widest of text, button row and caption decides the width within the limits: content of
    // 300 gives 300 + 32 + 4 = 336, content of 100 is raised to 280.
    const int panel_w = std::clamp(content_w + 2 * kMargin + 2 * kBorder, kMinPanelW, kMaxPanelW);
    const int panel_h = fixed_h + static_cast<int>(L.lines.size()) * L.line_h;
    const int left = (kScreenWidth - panel_w) / 2;
    const int top = (kScreenHeight - panel_h) / 2;
    // Rectangles here include their right and bottom pixels, hence the - 1 on each far edge.
    L.panel = {left, top, left + panel_w - 1, top + panel_h - 1};
    L.title = {left + kBorder, top + kBorder, L.panel.right - kBorder, top + kBorder + title_h - 1};
    // The + 1 follows from inclusive edges: with the panel's bottom at 299 the buttons start at
    // 246 and end at 281, leaving 16 rows of margin and 2 of border.
    const int buttons_top = L.panel.bottom - kBorder - kMargin - kButtonH + 1;
    // This height comes out as exactly the number of lines times line_h, because panel_h was
    // summed from the same parts.
    L.text_area = {left + kBorder + kMargin, L.title.bottom + 1 + kMargin, L.panel.right - kBorder - kMargin,
                   buttons_top - kMargin - 1};
    int x = left + (panel_w - row_w) / 2;
    for (int i = 0; i < n; ++i) {
        L.buttons.push_back({x, buttons_top, x + button_w - 1, buttons_top + kButtonH - 1});
        x += button_w + kButtonGap;
    }
    return L;
}

// With the screen lock held.
void draw_button(const Layout& L, size_t i, bool pressed) {
    Screen& s = screen();
    const ScreenRect& r = L.buttons[i];
    // The one-pixel inset leaves the border colour visible as a frame. The whole button is
    // repainted, so either state can be drawn over the other.
    const ScreenRect face = shrink(r, 1);
    s.fill_rect(r.left, r.top, r.right, r.bottom, border_colour());
    s.fill_rect(face.left, face.top, face.right, face.bottom, pressed ? pressed_colour() : button_colour());
    const char* label = label_of(L.ids[i]);
    const int x = r.left + (r.right - r.left + 1 - text_width(label, kTextPx)) / 2;
    const int y = r.top + (r.bottom - r.top + 1 - L.line_h) / 2;
    draw_text(x, y, label, kTextPx, pressed ? panel_colour() : text_colour(), face);
}

// With the screen lock held.
void draw_box(const Layout& L) {
    Screen& s = screen();
    const ScreenRect inner = shrink(L.panel, kBorder);
    s.fill_rect(L.panel.left, L.panel.top, L.panel.right, L.panel.bottom, border_colour());
    s.fill_rect(inner.left, inner.top, inner.right, inner.bottom, panel_colour());
    s.fill_rect(L.title.left, L.title.top, L.title.right, L.title.bottom, title_colour());
    draw_text(L.title.left + kTitlePad, L.title.top + kTitlePad, L.caption, kCaptionPx, panel_colour(),
              shrink(L.title, kTitlePad / 2));
    int y = L.text_area.top;
    for (const auto& line : L.lines) {
        draw_text(L.text_area.left, y, line, kTextPx, text_colour(), L.text_area);
        y += L.line_h;
    }
    for (size_t i = 0; i < L.buttons.size(); ++i) draw_button(L, i, false);
}

// A box waiting for its answer in interactive mode; lives on its caller's stack.
struct Showing {
    Layout layout;
    Event* done = nullptr;
    // 0 means not answered yet; this works because no button ID is 0.
    int answer = 0;
    bool pen_down = false;
    int tracked = -1;   // the button the pen went down on
    int shown = -1;     // the button drawn pressed
};

struct State {
    std::mutex m;   // taken before the screen lock, never after
    MsgBoxMode mode = MsgBoxMode::Scripted;
    std::deque<int> script;
    // Counts the cancel calls, so a caller can tell whether one came while it waited for its turn.
    uint64_t cancel_epoch = 0;
    Showing* showing = nullptr;
    Event turn{false, true};   // set while no box is up: one caller at a time takes it
};

State& S() {
    static State* s = new State;   // never destroyed: program threads may show boxes during exit
    return *s;
}

// With the state mutex held: the box's answer, ending its caller's wait.
void answer_locked(Showing* sh, int id) {
    // The first answer wins; a later key, pen or cancel call cannot change it before the caller
    // wakes.
    if (sh->answer != 0) return;
    sh->answer = id;
    sh->done->set();
}

int hit_test(const Layout& L, int x, int y) {
    for (size_t i = 0; i < L.buttons.size(); ++i)
        if (L.buttons[i].contains(x, y)) return static_cast<int>(i);
    return -1;
}

// With the state mutex held: draws the pressed state the pen gives now.
void show_pressed_locked(Showing* sh, int want) {
    // Pen moves that leave the picture unchanged stop here, without taking the screen lock or
    // redrawing.
    if (want == sh->shown) return;
    auto lk = screen().lock();
    if (sh->shown >= 0) draw_button(sh->layout, static_cast<size_t>(sh->shown), false);
    if (want >= 0) draw_button(sh->layout, static_cast<size_t>(want), true);
    sh->shown = want;
}

// The text on one line for the log and the trace: line breaks become " / ", other control
// bytes spaces.
std::string one_line(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one break: "a\r\nb" becomes "a / b".
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += " / ";
        } else {
            out += c < 0x20 ? ' ' : static_cast<char>(c);
        }
    }
    return out;
}

// Hands the turn on when message_box leaves, by return or by exception. Without it the next caller
// would wait forever.
struct TurnRelease {
    ~TurnRelease() { S().turn.set(); }
};

}  // namespace

// message_box reads the mode once as its turn begins, so a box already waiting keeps waiting for
// its interactive answer.
void set_msgbox_mode(MsgBoxMode mode) {
    auto& st = S();
    std::lock_guard lk(st.m);
    st.mode = mode;
}

MsgBoxMode msgbox_mode() {
    auto& st = S();
    std::lock_guard lk(st.m);
    return st.mode;
}

void msgbox_script_answer(int id) {
    auto& st = S();
    std::lock_guard lk(st.m);
    st.script.push_back(id);
}

bool msgbox_take_script_answer(int* id) {
    auto& st = S();
    std::lock_guard lk(st.m);
    if (st.script.empty()) return false;
    // A null id is allowed and simply discards the answer.
    if (id) *id = st.script.front();
    st.script.pop_front();
    return true;
}

int message_box(const std::string& text, const std::string& caption, uint32_t flags) {
    auto& st = S();
    const std::vector<int> ids = buttons_for(flags);
    uint64_t epoch;
    {
        std::lock_guard lk(st.m);
        // Noted before waiting for the turn, so that a cancel during the wait shows up as a
        // changed count.
        epoch = st.cancel_epoch;
    }
    st.turn.wait(kInfinite);
    // Declared before the box's other locals and so destroyed after them: the next box starts once
    // this one has restored its pixels and let its event go.
    TurnRelease release;

    Layout layout = make_layout(text, caption, ids);
    Screen& s = screen();
    SavedRegion under;
    int answer = 0;
    bool scripted;
    Event done(false, false);
    Showing sh;
    {
        std::lock_guard lk(st.m);
        scripted = st.mode == MsgBoxMode::Scripted;
        if (scripted) {
            answer = ids.front();
            if (!st.script.empty()) {
                int queued = st.script.front();
                // The queued answer is used up even when this box does not offer it: a queued
                // IDYES meeting an OK box gives IDOK and is gone.
                st.script.pop_front();
                if (offers(ids, queued)) answer = queued;
            }
        } else if (st.cancel_epoch != epoch) {
            answer = ids.back();   // cancelled while this caller waited for its turn
        }
        // A scripted box is drawn although its answer is known. A box cancelled before its turn is
        // not drawn and leaves the saved region untouched.
        if (answer == 0 || scripted) {
            auto slk = s.lock();
            under = s.save_region(layout.panel.left, layout.panel.top, layout.panel.right, layout.panel.bottom);
            draw_box(layout);
        }
        if (answer == 0) {
            sh.layout = layout;
            sh.done = &done;
            // Published under the same lock that compared the cancel count. A cancel therefore
            // either came earlier and was seen above, or comes later and finds this box.
            st.showing = &sh;
        }
    }

    if (answer == 0) {
        done.wait(kInfinite);
        // Taking the mutex again also makes sure that the thread which set the event has left
        // answer_locked before sh and done go out of scope.
        std::lock_guard lk(st.m);
        answer = sh.answer;
        st.showing = nullptr;
    }
    if (!under.empty()) s.restore_region(under);

    if (scripted) {
        std::string line = "message box: " + one_line(caption) + ": " + one_line(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    trace("msgbox", "\"%s\" \"%s\" answer %d", one_line(caption).c_str(), one_line(text).c_str(), answer);
    return answer;
}

bool msgbox_showing() {
    auto& st = S();
    std::lock_guard lk(st.m);
    // An answered box stays published until its caller wakes, so the answer is checked too.
    return st.showing && st.showing->answer == 0;
}

int msgbox_button_count() {
    auto& st = S();
    std::lock_guard lk(st.m);
    return st.showing ? static_cast<int>(st.showing->layout.buttons.size()) : 0;
}

ScreenRect msgbox_button_rect(int i) {
    auto& st = S();
    std::lock_guard lk(st.m);
    if (!st.showing || i < 0 || i >= static_cast<int>(st.showing->layout.buttons.size())) return ScreenRect{};
    return st.showing->layout.buttons[static_cast<size_t>(i)];
}

void msgbox_pen(int x, int y, bool down) {
    auto& st = S();
    std::lock_guard lk(st.m);
    Showing* sh = st.showing;
    if (!sh || sh->answer != 0) return;
    const int hit = hit_test(sh->layout, x, y);
    if (down) {
        // Only the first down call picks the tracked button; further ones are moves. Sliding off
        // it shows it released, sliding back shows it pressed again, and other buttons do not
        // react.
        if (!sh->pen_down) {
            sh->pen_down = true;
            sh->tracked = hit;
        }
        show_pressed_locked(sh, hit == sh->tracked ? sh->tracked : -1);
        return;
    }
    // A lift without a press seen by this box counts as no button, so a pen already down when the
    // box opened cannot answer it.
    const int tracked = sh->pen_down ? sh->tracked : -1;
    sh->pen_down = false;
    sh->tracked = -1;
    show_pressed_locked(sh, -1);
    if (tracked >= 0 && hit == tracked) answer_locked(sh, sh->layout.ids[static_cast<size_t>(tracked)]);
}

void msgbox_key(int vk) {
    auto& st = S();
    std::lock_guard lk(st.m);
    Showing* sh = st.showing;
    if (!sh || sh->answer != 0) return;
    const std::vector<int>& ids = sh->layout.ids;
    if (vk == static_cast<int>(VK_RETURN)) {
        answer_locked(sh, ids.front());
    } else if (vk == static_cast<int>(VK_ESCAPE)) {
        answer_locked(sh, offers(ids, IDCANCEL) ? IDCANCEL : offers(ids, IDNO) ? IDNO : ids.front());
    }
}

void msgbox_cancel_all() {
    auto& st = S();
    std::lock_guard lk(st.m);
    // Callers now waiting hold the old count and, in interactive mode, return their last button
    // when their turn comes. Callers arriving later read the new count and show their box
    // normally.
    ++st.cancel_epoch;
    if (st.showing) answer_locked(st.showing, st.showing->layout.ids.back());
}

}  // namespace plat
