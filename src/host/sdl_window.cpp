// The window for people: the 800 x 600 device screen scaled into an SDL2 window, the mouse
// as the pen and the keyboard as the device's keyboard.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_bridge.h"
#include "frontend.h"
#include "lamp_strip.h"
#include "platform/audio.h"
#include "platform/board.h"
#include "platform/msgbox.h"
#include "platform/cursor.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace host {

namespace {

// Maps a window point to the device screen through the letterboxed picture; false for a point
// on the lamps' strip under the screen (the point is then set to the screen's nearest).
bool to_screen(SDL_Renderer* r, int wx, int wy, int& x, int& y) {
    float lx, ly;
    SDL_RenderWindowToLogical(r, wx, wy, &lx, &ly);
    x = static_cast<int>(lx);
    y = static_cast<int>(ly);
    const bool on_screen = y < plat::kScreenHeight;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= plat::kScreenWidth) x = plat::kScreenWidth - 1;
    if (y >= plat::kScreenHeight) y = plat::kScreenHeight - 1;
    return on_screen;
}

// The most UTF-8 bytes handed to the host's clipboard. SDL writes the whole text in one
// request to the X server, and the server refuses (and Xlib ends the process on) a request
// above its limit, about 16 MB with big requests; half of it leaves room.
constexpr size_t kHostClipboardMax = 8u << 20;
// How long a program thread waits for the window's thread to reach the host's clipboard
// (SDL itself waits up to about a second for another program owning the selection).
constexpr plat::Millis kClipboardAnswerLimit = 5000;

// The window's clipboard bridge, never freed: a program thread may still be in a call to it
// after the window closed (it refuses then).
ClipboardBridge* g_clipboard_bridge = nullptr;

// The host's clipboard through SDL, for the bridge; both run on the window's thread.
bool sdl_clipboard_put(const std::string& utf8, std::string* error) {
    if (SDL_SetClipboardText(utf8.c_str()) == 0) return true;
    *error = std::string("The host's clipboard refused the text: ") + SDL_GetError();
    return false;
}

bool sdl_clipboard_get(std::string* utf8, std::string* error) {
    char* text = SDL_GetClipboardText();
    if (!text) {
        *error = std::string("The host's clipboard cannot be read: ") + SDL_GetError();
        return false;
    }
    *utf8 = text;
    SDL_free(text);
    return true;
}

// The window, opened before the program's threads start and used by run_window.
SDL_Window* g_win = nullptr;
SDL_Renderer* g_ren = nullptr;
SDL_Texture* g_tex = nullptr;
// How often the loop looks at the screen's change counter and the clipboard's requests when no
// host event wakes it. The program's threads never wake it through SDL: on X, SDL's wake-up is a
// request to the X server made on the calling thread, and a lost connection would then end
// there, on a program thread, instead of on the window's.
constexpr int kLoopWaitMs = 15;

// The program run_window runs, for the end after a lost connection.
const Program* g_program = nullptr;
// How long the program has to save and end once the display is gone.
constexpr auto kEndAfterLossLimit = std::chrono::seconds(30);

// Xlib calls this on the window's thread when the connection to the X server breaks (the server
// ended, or killed this client). Were it to return, Xlib would end the process with exit(),
// whose atexit handlers and static destructors would run under the program's threads, still
// drawing and saving: a crash. The program is closed here as the close button closes it (it
// saves and ends); nothing of the display is touched again, and the process ends with _exit.
[[noreturn]] int x_connection_lost(void*) {
    fprintf(stderr, "tolvern: the connection to the display was lost: the program saves and ends\n");
    plat::trace("host", "display lost: close request");
    // Program threads waiting for the host's clipboard are refused from here on.
    plat::clipboard_connect_host(nullptr);
    if (g_clipboard_bridge) g_clipboard_bridge->close();
    int status = 1;
    if (g_program) {
        bool close_posted = false;
        const auto limit = std::chrono::steady_clock::now() + kEndAfterLossLimit;
        while (g_program->running() && std::chrono::steady_clock::now() < limit) {
            // No one can answer a message box any more.
            plat::msgbox_cancel_all();
            if (!close_posted)
                if (plat::HWND w = plat::foreground_window()) close_posted = plat::post_message(w, plat::WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (g_program->finish) status = g_program->finish(1);
    }
    fflush(stdout);
    fflush(stderr);
    _exit(status == 0 ? 1 : status);
}

// Xlib's handler of a broken connection, when SDL runs on X (libX11 loaded): Xlib is loaded
// by SDL at run time, so it is found the same way, and its types are not needed beyond a
// pointer to the display.
void watch_x_connection() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;   // not on X
    using Handler = int (*)(void*);
    auto set_handler = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetIOErrorHandler"));
    if (set_handler) set_handler(x_connection_lost);
    dlclose(x11);   // SDL's own handle keeps the library loaded
}

// The window's title: the program's name, and where the sound goes when a person would not
// hear it all from the sound card, or hears it and it goes to a WAV file too.
std::string window_title() {
    const std::string wav = plat::audio_wav_path();
    if (plat::audio_sound_card() == plat::SoundCard::Missing)
        return wav.empty() ? "Tolvern - no sound card: the sound goes nowhere"
                           : "Tolvern - no sound card: the sound goes only to " + wav;
    return wav.empty() ? "Tolvern" : "Tolvern - the sound also goes to " + wav;
}

}  // namespace

bool open_window() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "tolvern: cannot open the window: %s\n", SDL_GetError());
        return false;
    }
    // A display that went away before SDL reached it leaves SDL on a driver without a screen,
    // where no one could see or close the window: refused, unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
        fprintf(stderr, "tolvern: cannot open the window: no display\n");
        SDL_Quit();
        return false;
    }
    // From here a lost connection ends the process through x_connection_lost.
    watch_x_connection();
    // Sound is opened later by a program thread; its part of SDL is started here, on this
    // thread, because SDL's start is not safe beside other threads. Without a sound card
    // the window still opens (the program then plays silently, and the title says so).
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (plat::audio_probe_sound_card() == plat::SoundCard::Missing)
        fprintf(stderr, "tolvern: no sound card (%s): the sound is not heard\n", plat::audio_sound_card_reason().c_str());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The screen is one small 16-bit picture scaled to the window: SDL's own software
    // renderer draws it in a few milliseconds, where setting up OpenGL costs 170 ms or more
    // before the first frame (on a desktop without a graphics card, or under Xvfb). The
    // environment's SDL_RENDER_DRIVER still chooses another.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The screen with the strip of the device's lamps under it.
    SDL_Window* win = SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       plat::kScreenWidth, kWindowHeight, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
    SDL_Texture* tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                               plat::kScreenWidth, kWindowHeight)
                           : nullptr;
    if (!tex) {
        fprintf(stderr, "tolvern: cannot open the window: %s\n", SDL_GetError());
        if (ren) SDL_DestroyRenderer(ren);
        if (win) SDL_DestroyWindow(win);
        SDL_Quit();
        return false;
    }
    SDL_RenderSetLogicalSize(ren, plat::kScreenWidth, kWindowHeight);
    SDL_StartTextInput();
    g_win = win;
    g_ren = ren;
    g_tex = tex;
    return true;
}

int run_window(const Program& program) {
    if (!g_tex) return 2;
    SDL_Window* win = g_win;
    SDL_Renderer* ren = g_ren;
    SDL_Texture* tex = g_tex;
    g_program = &program;

    // The program's clipboard follows the host's from here on; the bridge is served once a
    // round of the loop.
    auto* bridge = new ClipboardBridge({sdl_clipboard_put, sdl_clipboard_get, [] {}}, kHostClipboardMax,
                                       kClipboardAnswerLimit);
    g_clipboard_bridge = bridge;
    plat::clipboard_connect_host(bridge);
    ClipboardProbe probe;
    if (const char* fifo = getenv("TOLVERN_CLIPBOARD_PROBE"); fifo && *fifo) probe.start(fifo);

    uint64_t shown = ~0ull;
    double shown_brightness = -1;
    std::string title;   // set and traced in the first round
    bool pen = false, close_wanted = false, close_posted = false;
    // For the start-up benchmark: the first picture shown once the program waits for input.
    bool first_frame = !bench_enabled();
    std::vector<uint16_t> copy(static_cast<size_t>(plat::kScreenWidth) * kWindowHeight);
    unsigned shown_lamps = ~0u;
    while (program.running()) {
        SDL_Event ev;
        plat::HWND target = plat::foreground_window();
        // Host events wake the loop; the timeout catches the screen's changes, the clipboard's
        // requests, the end of the program, the backlight and the close request.
        for (int got = SDL_WaitEventTimeout(&ev, kLoopWaitMs); got; got = SDL_PollEvent(&ev)) {
            target = plat::foreground_window();
            int x, y;
            switch (ev.type) {
            case SDL_QUIT:
                if (!close_wanted) bench_mark("close-request");
                close_wanted = true;
                break;
            case SDL_WINDOWEVENT: shown = ~0ull; break;   // repaint after a resize or exposure
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool on_screen = to_screen(ren, ev.button.x, ev.button.y, x, y);
                bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                // A press on the lamps' strip is no touch of the screen; a release there still
                // ends a touch begun on the screen.
                if (down && !on_screen) break;
                if (plat::msgbox_showing()) {
                    plat::msgbox_pen(x, y, down);
                    break;
                }
                if (!target) break;
                if (ev.button.button == SDL_BUTTON_LEFT) {
                    pen = down;
                    plat::post_pen_message(target, down ? plat::WM_LBUTTONDOWN : plat::WM_LBUTTONUP,
                                           down ? plat::MK_LBUTTON : 0, x, y);
                } else if (ev.button.button == SDL_BUTTON_RIGHT && !down) {
                    plat::post_pen_message(target, plat::WM_RBUTTONUP, 0, x, y);
                }
                break;
            }
            case SDL_MOUSEMOTION:
                to_screen(ren, ev.motion.x, ev.motion.y, x, y);
                if (plat::msgbox_showing()) {
                    if (pen) plat::msgbox_pen(x, y, true);
                    break;
                }
                if (target && pen) plat::post_pen_message(target, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, x, y);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeySpec k;
                if (!key_by_sdl_keycode(ev.key.keysym.sym, static_cast<uint32_t>(ev.key.keysym.scancode), k)) break;
                bool down = ev.type == SDL_KEYDOWN;
                if (plat::msgbox_showing()) {
                    if (down) plat::msgbox_key(static_cast<int>(k.vk));
                    break;
                }
                if (target)
                    plat::post_message(target, down ? plat::WM_KEYDOWN : plat::WM_KEYUP, k.vk, key_lparam(k, !down));
                break;
            }
            case SDL_TEXTINPUT: {
                std::string latin;
                if (!target || plat::msgbox_showing() || !utf8_to_latin1(ev.text.text, latin)) break;
                for (unsigned char ch : latin)
                    if (ch >= 32) plat::post_message(target, plat::WM_CHAR, ch, 1);
                break;
            }
            default: break;
            }
        }
        bridge->serve();
        if (close_wanted && !close_posted) {
            plat::msgbox_cancel_all();
            if (target) close_posted = plat::post_message(target, plat::WM_CLOSE, 0, 0);
        }
        // The sound card found missing, or the WAV file named, since the title was set.
        if (std::string now = window_title(); now != title) {
            title = now;
            SDL_SetWindowTitle(win, title.c_str());
            plat::trace("host", "title \"%s\"", plat::trace_quoted(title).c_str());
        }
        auto& scr = plat::screen();
        // The backlight dims the picture.
        const double brightness = plat::board_backlight_brightness();
        if (brightness != shown_brightness) {
            shown_brightness = brightness;
            const auto m = static_cast<Uint8>(std::lround(255 * brightness));
            SDL_SetTextureColorMod(tex, m, m, m);
            shown = ~0ull;
        }
        const bool ready = !first_frame && program.input_idle();
        const unsigned lamps = plat::board_lamps();
        if (scr.version() != shown || lamps != shown_lamps || ready) {
            {
                auto lock = scr.lock();
                shown = scr.version();
                std::copy(scr.pixels(), scr.pixels() + static_cast<size_t>(plat::kScreenWidth) * plat::kScreenHeight,
                          copy.begin());
            }
            plat::cursor_draw(copy.data(), plat::kScreenWidth, plat::kScreenHeight);
            shown_lamps = lamps;
            draw_lamp_strip(copy.data(), lamps);
            SDL_UpdateTexture(tex, nullptr, copy.data(), plat::kScreenWidth * 2);
            SDL_RenderClear(ren);
            SDL_RenderCopy(ren, tex, nullptr, nullptr);
            SDL_RenderPresent(ren);
            if (ready) {
                first_frame = true;
                bench_mark("first-frame");
            }
        }
    }
    probe.stop();
    plat::clipboard_connect_host(nullptr);
    bridge->close();
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(ren);
    SDL_DestroyWindow(win);
    g_win = nullptr;
    g_ren = nullptr;
    g_tex = nullptr;
    SDL_Quit();
    // (A connection lost while the window was taken down still ends through the program's finish.)
    g_program = nullptr;
    return 0;
}

}  // namespace host
