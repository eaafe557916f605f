#pragma once
// The stored layout both Qt benchmarks open: p_nColumns keyed columns "K1".., 900 twips, every
// third one hidden, the rest in their own order.

#include <cstdint>
#include <memory>
#include <string>

#include "model/IniBrowser.h"
#include "model/LColumns.h"

namespace kxbench {

inline bool HiddenColumn(int p_nIndex) {
    return p_nIndex % 3 == 0; // every third: 17 of 51
}

// Answers the key it was stored under (a fresh one for 0).
inline int32_t StoreHiddenLayout(const std::string& p_sFile, int p_nColumns, int32_t p_nKey) {
    auto cols = std::make_shared<kolvex::LColumns>();
    int32_t place = 1;
    for (int i = 1; i <= p_nColumns; ++i) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey("K" + std::to_string(i));
        col->SetText("Column" + std::to_string(i));
        col->SetIndex(i);
        col->SetWidth(900);
        col->SetVisible(kx::ToVBool(!HiddenColumn(i)));
        col->SetPosition(HiddenColumn(i) ? 1 : place++);
        cols->Add(col);
    }
    kolvex::IniBrowser().SaveInfo(p_sFile, p_nKey, cols);
    return p_nKey;
}

} // namespace kxbench
