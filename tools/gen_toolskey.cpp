// Build-time generator of the Tools key's picture of the device image.
//
//   gen_toolskey OUTPUT.png
//
// Draws a red toolbox with a grey handle and a brass latch, 74 x 62 pixels (the icon size of
// the pad's keys), RGBA with a transparent background, so that the key's colour shows around
// it. The picture is plain geometry: rounded rectangles filled with a one-pixel outline.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 74, kHeight = 62;

struct Rgba {
    uint8_t r, g, b, a;
};

class Picture {
public:
    Picture() : pixels_(static_cast<size_t>(kWidth) * kHeight, Rgba{0, 0, 0, 0}) {}

    // A filled rectangle (inclusive) with corners rounded by radius.
    void RoundRect(int left, int top, int right, int bottom, int radius, Rgba colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (Inside(x, y, left, top, right, bottom, radius)) Set(x, y, colour);
    }
    // The same with an outline of width 1 in another colour.
    void OutlinedRoundRect(int left, int top, int right, int bottom, int radius, Rgba fill, Rgba outline) {
        RoundRect(left, top, right, bottom, radius, outline);
        RoundRect(left + 1, top + 1, right - 1, bottom - 1, radius > 0 ? radius - 1 : 0, fill);
    }
    // Clears a rectangle back to transparent (the opening of the handle).
    void Clear(int left, int top, int right, int bottom) { RoundRect(left, top, right, bottom, 0, Rgba{0, 0, 0, 0}); }

    bool Write(const char* path) const {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&image, path, 0, pixels_.data(), kWidth * 4, nullptr) != 0;
    }

private:
    static bool Inside(int x, int y, int left, int top, int right, int bottom, int radius) {
        const int cx = x < left + radius ? left + radius : x > right - radius ? right - radius : x;
        const int cy = y < top + radius ? top + radius : y > bottom - radius ? bottom - radius : y;
        const int dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= radius * radius;
    }
    void Set(int x, int y, Rgba colour) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pixels_[static_cast<size_t>(y) * kWidth + x] = colour;
    }

    std::vector<Rgba> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_toolskey OUTPUT.png\n");
        return 2;
    }
    const Rgba red{208, 48, 32, 255}, dark_red{112, 16, 16, 255}, light_red{236, 96, 72, 255};
    const Rgba grey{88, 88, 96, 255}, dark_grey{40, 40, 48, 255};
    const Rgba brass{232, 192, 64, 255}, dark_brass{128, 96, 16, 255};
    Picture p;
    // The handle: a grey loop above the lid.
    p.OutlinedRoundRect(23, 4, 50, 22, 6, grey, dark_grey);
    p.Clear(28, 9, 45, 22);
    // The box, its lid and the highlight along the lid's top edge.
    p.OutlinedRoundRect(5, 18, 68, 57, 4, red, dark_red);
    p.RoundRect(7, 20, 66, 21, 0, light_red);
    p.RoundRect(6, 29, 67, 30, 0, dark_red);
    // The latch across the lid's edge.
    p.OutlinedRoundRect(32, 25, 41, 36, 2, brass, dark_brass);
    if (!p.Write(argv[1])) {
        fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
