// Filters that turn one bitmap into another: the base, rotation by quarter turns and
// resampling to a new size.
#pragma once

#include <cstdint>

#include "image/PicImage.h"

class PicImageFilter : public PicObject {
public:
    ~PicImageFilter() override = default;
    // Applies the filter into a temporary bitmap and makes the bitmap a copy of it.
    virtual void ApplyInPlace(PicPixelImage& bitmap);
    // Copies the source into the destination and applies the filter there in place.
    virtual void Apply(const PicPixelImage& source, PicPixelImage& destination);
};

// Turns a bitmap by 0 a quarter turn clockwise, 1 a half turn, 2 a quarter turn
// counter-clockwise.
class PicRotateFilter : public PicImageFilter {
public:
    explicit PicRotateFilter(int32_t turn) : m_turn(turn) {}
    ~PicRotateFilter() override = default;
    void Apply(const PicPixelImage& source, PicPixelImage& destination) override;

private:
    int32_t m_turn;
};

class PicResizeFilterBase : public PicImageFilter {
public:
    PicResizeFilterBase(int32_t newWidth, int32_t newHeight) : m_newWidth(newWidth), m_newHeight(newHeight) {}
    ~PicResizeFilterBase() override = default;
    void SetNewSize(int32_t width, int32_t height) {
        m_newWidth = width;
        m_newHeight = height;
    }
    int32_t GetNewWidth() const { return m_newWidth; }
    int32_t GetNewHeight() const { return m_newHeight; }

protected:
    int32_t m_newWidth;
    int32_t m_newHeight;
};

// Separable resampling with a triangle kernel in 8-bit fixed point.
class PicResizeFilter : public PicResizeFilterBase {
public:
    PicResizeFilter(int32_t newWidth, int32_t newHeight) : PicResizeFilterBase(newWidth, newHeight) {}
    ~PicResizeFilter() override = default;
    void Apply(const PicPixelImage& source, PicPixelImage& destination) override;
};
