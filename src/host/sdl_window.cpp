// The window for people: the 800 x 600 device screen scaled into an SDL2 window, the mouse
// as the pen and the keyboard as the device's keyboard.
#include <SDL.h>

#include <cstdio>
#include <vector>

#include "frontend.h"
#include "platform/msgbox.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace host {

namespace {

// Maps a window point to the device screen through the letterboxed picture.
bool to_screen(SDL_Renderer* r, int wx, int wy, int& x, int& y) {
    float lx, ly;
    SDL_RenderWindowToLogical(r, wx, wy, &lx, &ly);
    x = static_cast<int>(lx);
    y = static_cast<int>(ly);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= plat::kScreenWidth) x = plat::kScreenWidth - 1;
    if (y >= plat::kScreenHeight) y = plat::kScreenHeight - 1;
    return true;
}

}  // namespace

int run_window(const Program& program) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "tolvern: cannot open the window: %s\n", SDL_GetError());
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* win = SDL_CreateWindow("Tolvern", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, plat::kScreenWidth,
                                       plat::kScreenHeight, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
    SDL_Texture* tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                               plat::kScreenWidth, plat::kScreenHeight)
                           : nullptr;
    if (!tex) {
        fprintf(stderr, "tolvern: cannot open the window: %s\n", SDL_GetError());
        if (ren) SDL_DestroyRenderer(ren);
        if (win) SDL_DestroyWindow(win);
        SDL_Quit();
        return 2;
    }
    SDL_RenderSetLogicalSize(ren, plat::kScreenWidth, plat::kScreenHeight);
    SDL_StartTextInput();

    uint64_t shown = ~0ull;
    bool pen = false, close_wanted = false, close_posted = false;
    std::vector<uint16_t> copy(static_cast<size_t>(plat::kScreenWidth) * plat::kScreenHeight);
    while (program.running()) {
        SDL_Event ev;
        plat::HWND target = plat::foreground_window();
        while (SDL_WaitEventTimeout(&ev, 15)) {
            target = plat::foreground_window();
            int x, y;
            switch (ev.type) {
            case SDL_QUIT: close_wanted = true; break;
            case SDL_WINDOWEVENT: shown = ~0ull; break;   // repaint after a resize or exposure
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                to_screen(ren, ev.button.x, ev.button.y, x, y);
                bool down = ev.type == SDL_MOUSEBUTTONDOWN;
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
        if (close_wanted && !close_posted) {
            plat::msgbox_cancel_all();
            if (target) close_posted = plat::post_message(target, plat::WM_CLOSE, 0, 0);
        }
        auto& scr = plat::screen();
        if (scr.version() != shown) {
            {
                auto lock = scr.lock();
                shown = scr.version();
                std::copy(scr.pixels(), scr.pixels() + copy.size(), copy.begin());
            }
            SDL_UpdateTexture(tex, nullptr, copy.data(), plat::kScreenWidth * 2);
            SDL_RenderClear(ren);
            SDL_RenderCopy(ren, tex, nullptr, nullptr);
            SDL_RenderPresent(ren);
        }
    }
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(ren);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}

}  // namespace host
