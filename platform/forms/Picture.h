#pragma once
// A small bitmap for a button, an image control or a window icon: pixels as ARGB rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/automation/Object.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class Picture : public Object {
public:
    Picture(int32_t p_nWidth, int32_t p_nHeight, std::vector<uint32_t> p_aPixels);
    // From rows of text, one character per pixel: a space is transparent, any other black.
    static std::shared_ptr<Picture> FromRows(const std::vector<std::string_view>& p_aRows);

    std::string TypeName() const override { return "Picture"; }
    int32_t Width() const { return m_nWidth; } // pixels
    int32_t Height() const { return m_nHeight; }
    uint32_t Pixel(int32_t p_nX, int32_t p_nY) const;
    const std::vector<uint32_t>& Pixels() const { return m_aPixels; }

protected:
    const MemberTable& Members() const override;

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
    std::vector<uint32_t> m_aPixels;
};

} // namespace kx::forms

#pragma GCC visibility pop
