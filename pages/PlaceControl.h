#pragma once
// Places a new control on a page or frame at its place and size in twips, as a designed
// page lays its controls out.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/ControlHolder.h"

namespace kolvex {

template <class T>
std::shared_ptr<T> PlaceControl(kx::forms::ControlHolder& p_oHolder, std::string p_sName, int32_t p_nLeft,
                                int32_t p_nTop, int32_t p_nWidth, int32_t p_nHeight) {
    auto c = p_oHolder.AddControl<T>(std::move(p_sName));
    c->SetLeft(p_nLeft);
    c->SetTop(p_nTop);
    c->SetWidth(p_nWidth);
    c->SetHeight(p_nHeight);
    return c;
}

} // namespace kolvex
