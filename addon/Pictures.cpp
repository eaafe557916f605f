/*
 * Turns small drawings written as text into pictures, one character to a pixel. Drawn reads the
 * rows from top to bottom, looks each character up in a colour map and hands the finished pixel
 * buffer to a new Picture. The public functions differ only in the rows they pass; the colours are
 * shared, and the down arrow reuses the up arrow's rows. Each call builds a new Picture, so
 * callers never share one.
 */
#include "addon/Pictures.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace kolvex {

namespace {

// One character per pixel, each standing for an ARGB colour; a space is transparent.
std::shared_ptr<kx::forms::Picture> Drawn(const std::vector<std::string_view>& p_aRows,
                                          const std::map<char, uint32_t>& p_mColours) {
    // The size comes from the row count and the first row's length. The drawing therefore needs at
    // least one row, and rows of equal length, or the buffer no longer matches width times height.
    const auto height = static_cast<int32_t>(p_aRows.size());
    const auto width = static_cast<int32_t>(p_aRows.front().size());
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (std::string_view row : p_aRows) {
        for (char c : row) {
            auto found = p_mColours.find(c);
            // A character without an entry gives 0, whose alpha is 0. That is how a space becomes
            // transparent, and a mistyped letter likewise leaves a hole instead of raising an
            // error.
            pixels.push_back(found == p_mColours.end() ? 0u : found->second);
        }
    }
    return std::make_shared<kx::forms::Picture>(width, height, std::move(pixels));
}

const std::map<char, uint32_t> kColours = {
    {'k', 0xFF000000u}, // black
    {'g', 0xFF808080u}, // grey
    {'w', 0xFFFFFFFFu}, // white
    {'s', 0xFFC0C0C0u}, // silver
    {'b', 0xFF2060C0u}, // blue
};

// The rows are 11 characters each, with the head widening 1, 3, 5, 7, 9 above a shaft 3 wide.
// DownArrowPicture uses them too, so a change here alters both arrows.
const std::vector<std::string_view> kUpArrow = {
    "           ", //
    "     k     ", //
    "    kkk    ", //
    "   kkkkk   ", //
    "  kkkkkkk  ", //
    " kkkkkkkkk ", //
    "    kkk    ", //
    "    kkk    ", //
    "    kkk    ", //
    "    kkk    ", //
    "           ", //
};

} // namespace

std::shared_ptr<kx::forms::Picture> AddonFacePicture() {
    return Drawn(
        {
            "kkkkkkkkkkkkkkkk", //
            "kssssskkksssssgk", //
            "kssssskbkssssskk", //
            "kgggggkbkgggggkk", //
            "kwwwwwkbkwwwwwwk", //
            "kwgggwkbkwggggwk", //
            "kwwwwwkbkwwwwwwk", //
            "kwgggwkbkwgggwwk", //
            "kwwwwwkbkwwwwwwk", //
            "kwggwwkbkwggggwk", //
            "kwwwwwkbkwwwwwwk", //
            "kwgggwkbkwgggwwk", //
            "kwwwwwkbkwwwwwwk", //
            "kwggwwkbkwggggwk", //
            "kwwwwwkkkwwwwwwk", //
            "kkkkkkkkkkkkkkkk", //
        },
        kColours);
}

std::shared_ptr<kx::forms::Picture> UpArrowPicture() {
    return Drawn(kUpArrow, kColours);
}

std::shared_ptr<kx::forms::Picture> DownArrowPicture() {
    // Reading the rows from last to first flips the arrow top to bottom. Only the views are
    // copied; the text they point at is literal and stays valid.
    std::vector<std::string_view> rows(kUpArrow.rbegin(), kUpArrow.rend());
    return Drawn(rows, kColours);
}

std::shared_ptr<kx::forms::Picture> FieldChooserIcon() {
    return Drawn(
        {
            "                ", //
            " kkkkkkkkkkkkkk ", //
            " kwwwwwwwwwwwwk ", //
            " kwkkkkkwwwwwwk ", //
            " kwkwwbkwggggwk ", //
            " kwkwbbkwwwwwwk ", //
            " kwkbwbkwggggwk ", //
            " kwkkkkkwwwwwwk ", //
            " kwwwwwwwwwwwwk ", //
            " kwkkkkkwwwwwwk ", //
            " kwkwwwkwggggwk ", //
            " kwkwwwkwwwwwwk ", //
            " kwkwwwkwggggwk ", //
            " kwkkkkkwwwwwwk ", //
            " kkkkkkkkkkkkkk ", //
            "                ", //
        },
        kColours);
}

} // namespace kolvex
