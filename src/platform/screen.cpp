// The screen's frame buffer: filling rectangles, saving and restoring regions, and writing the
// screen as a PNG file.
#include "screen.h"

#include "cursor.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (r.empty()) return ScreenRect{};
    return r;
}

ScreenRect clip_to_screen(const ScreenRect& r) {
    return intersect(r, ScreenRect{0, 0, kScreenWidth - 1, kScreenHeight - 1});
}

Screen::Screen() : pixels_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) {}

namespace {
// The picture changes the running thread made (Screen::changes_by_this_thread).
thread_local uint64_t own_changes = 0;
}  // namespace

uint64_t Screen::changes_by_this_thread() { return own_changes; }

void Screen::mark_dirty() {
    ++version_;
    ++own_changes;
    if (auto listener = change_listener_.load()) listener();
}

Screen& screen() {
    static Screen* s = new Screen;   // never destroyed: program threads may draw during exit
    return *s;
}

void Screen::fill_rect(int left, int top, int right, int bottom, uint16_t colour) {
    ScreenRect r = clip_to_screen(ScreenRect{left, top, right, bottom});
    if (r.empty()) return;
    auto lk = lock();
    for (int y = r.top; y <= r.bottom; ++y) {
        uint16_t* row = pixels_.data() + static_cast<size_t>(y) * kScreenWidth;
        std::fill(row + r.left, row + r.right + 1, colour);
    }
    mark_dirty();
}

SavedRegion Screen::save_region(int left, int top, int right, int bottom) {
    SavedRegion out;
    save_region_into(out, left, top, right, bottom);
    return out;
}

void Screen::save_region_into(SavedRegion& out, int left, int top, int right, int bottom) {
    ScreenRect r = clip_to_screen(ScreenRect{left, top, right, bottom});
    if (r.empty()) {
        out.width = out.height = 0;
        out.pixels.clear();
        return;
    }
    out.left = r.left;
    out.top = r.top;
    out.width = r.right - r.left + 1;
    out.height = r.bottom - r.top + 1;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    auto lk = lock();
    for (int y = 0; y < out.height; ++y) {
        const uint16_t* src = pixels_.data() + static_cast<size_t>(r.top + y) * kScreenWidth + r.left;
        std::copy(src, src + out.width, out.pixels.begin() + static_cast<ptrdiff_t>(y) * out.width);
    }
}

bool Screen::restore_region(const SavedRegion& region) {
    if (region.empty()) return false;
    // Checked without forming left + width, which could overflow for hostile values.
    if (region.left < 0 || region.top < 0 || region.width > kScreenWidth - region.left ||
        region.height > kScreenHeight - region.top)
        return false;
    if (region.pixels.size() != static_cast<size_t>(region.width) * static_cast<size_t>(region.height)) return false;
    auto lk = lock();
    for (int y = 0; y < region.height; ++y) {
        auto src = region.pixels.begin() + static_cast<ptrdiff_t>(y) * region.width;
        std::copy(src, src + region.width,
                  pixels_.begin() + static_cast<ptrdiff_t>(region.top + y) * kScreenWidth + region.left);
    }
    mark_dirty();
    return true;
}

namespace {

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool Screen::save_png(const std::string& host_path, std::string* error) {
    // A consistent picture, taken under the lock; encoding happens without it.
    std::vector<uint16_t> shown;
    {
        auto lk = lock();
        // The cursor is laid over a copy: it is no part of the frame buffer.
        shown = pixels_;
        cursor_draw(shown.data(), kScreenWidth, kScreenHeight);
    }
    return save_png_rgb565(host_path, shown.data(), kScreenWidth, kScreenHeight, error);
}

bool save_png_rgb565(const std::string& host_path, const uint16_t* pixels, int width, int height, std::string* error) {
    if (host_path.empty()) {
        set_error(error, "cannot save the screen: no file name");
        return false;
    }
    if (!pixels || width <= 0 || height <= 0) {
        set_error(error, "cannot write " + host_path + ": no picture");
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint8_t* out = rgb.data();
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        *out++ = Screen::red8(pixels[i]);
        *out++ = Screen::green8(pixels[i]);
        *out++ = Screen::blue8(pixels[i]);
    }

    const std::string tmp_path = host_path + ".tmp";
    FILE* f = std::fopen(tmp_path.c_str(), "wb");
    if (!f) {
        set_error(error, "cannot create " + tmp_path + ": " + std::strerror(errno));
        return false;
    }

    int ok = 0;
    std::string png_message;
    if (host_path.size() > 4 && host_path.compare(host_path.size() - 4, 4, ".ppm") == 0) {
        // The raw pixels behind a short header: for test tools that compare many screens,
        // a tenth of the time of the PNG encoding.
        ok = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0 &&
             std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    } else {
        // The simplified libpng interface handles its own error recovery and frees everything
        // it allocated when it fails; it reports the reason in image.message.
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGB;
        ok = png_image_write_to_stdio(&image, f, 0, rgb.data(), width * 3, nullptr);
        png_message = image.message;
        png_image_free(&image);
    }
    bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    int flush_errno = errno;
    bool closed = std::fclose(f) == 0;
    if (!ok || !flushed || !closed) {
        std::remove(tmp_path.c_str());
        if (!ok)
            set_error(error, "cannot write " + host_path + ": " + (png_message.empty() ? "PNG error" : png_message));
        else
            set_error(error, "cannot write " + host_path + ": " + std::strerror(flushed ? errno : flush_errno));
        return false;
    }
    if (std::rename(tmp_path.c_str(), host_path.c_str()) != 0) {
        int e = errno;
        std::remove(tmp_path.c_str());
        set_error(error, "cannot replace " + host_path + ": " + std::strerror(e));
        return false;
    }
    return true;
}

}  // namespace plat
