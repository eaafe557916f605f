/*
 * Stores a bitmap as one row-major array of ARGB pixels, whose length must equal width times
 * height. The constructor enforces that, and Pixel relies on it after checking its coordinates.
 */
#include <kolvex/forms/Picture.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>

namespace kx::forms {

Picture::Picture(int32_t p_nWidth, int32_t p_nHeight, std::vector<uint32_t> p_aPixels)
    : m_nWidth(p_nWidth), m_nHeight(p_nHeight), m_aPixels(std::move(p_aPixels)) {
    // Negative sizes are refused before the casts, which would turn them into huge values;
    // multiplying as size_t avoids 32-bit overflow.
    if (p_nWidth < 0 || p_nHeight < 0 ||
        m_aPixels.size() != static_cast<size_t>(p_nWidth) * static_cast<size_t>(p_nHeight)) {
        RaiseRunTime(rteInvalidPropertyValue, "a picture's pixels do not match its size");
    }
}

std::shared_ptr<Picture> Picture::FromRows(const std::vector<std::string_view>& p_aRows) {
    size_t width = 0;
    for (std::string_view r : p_aRows) {
        width = std::max(width, r.size());
    }
    // Starts fully transparent at the widest row's length, so shorter rows are padded on the
    // right. Rows "X" and " XX" give width 3 and six pixels, with black at indices 0, 4 and 5.
    std::vector<uint32_t> px(width * p_aRows.size(), 0u);
    for (size_t y = 0; y < p_aRows.size(); ++y) {
        for (size_t x = 0; x < p_aRows[y].size(); ++x) {
            px[y * width + x] = p_aRows[y][x] == ' ' ? 0u : 0xFF000000u;
        }
    }
    return std::make_shared<Picture>(static_cast<int32_t>(width), static_cast<int32_t>(p_aRows.size()),
                                     std::move(px));
}

uint32_t Picture::Pixel(int32_t p_nX, int32_t p_nY) const {
    if (p_nX < 0 || p_nY < 0 || p_nX >= m_nWidth || p_nY >= m_nHeight) {
        RaiseRunTime(rteSubscript);
    }
    return m_aPixels[static_cast<size_t>(p_nY) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(p_nX)];
}

const MemberTable& Picture::Members() const {
    using B = Bind<Picture>;
    static const MemberTable table{B::Get("Width", &Picture::Width), B::Get("Height", &Picture::Height)};
    return table;
}

} // namespace kx::forms
