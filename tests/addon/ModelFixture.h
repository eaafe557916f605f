#pragma once
// Small column models for the add-on's tests: one column per spec line "Text Index Visible Position".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/LColumn.h"
#include "model/LColumns.h"

namespace kxtest {

struct ColSpec {
    std::string sText;
    int32_t nIndex;
    int16_t nVisible;
    int32_t nPosition;
    int32_t nWidth = 1000;
};

// Keys are the texts, so a repeated Index can still be stored.
inline std::shared_ptr<kolvex::LColumns> ModelOf(const std::vector<ColSpec>& p_aCols) {
    auto cols = std::make_shared<kolvex::LColumns>();
    for (const ColSpec& c : p_aCols) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetText(c.sText);
        col->SetKey(c.sText);
        col->SetIndex(c.nIndex);
        col->SetVisible(c.nVisible);
        col->SetPosition(c.nPosition);
        col->SetWidth(c.nWidth);
        cols->Add(col);
    }
    return cols;
}

// "Text:Visible:Position" of each model column in model order.
inline std::vector<std::string> StateOf(const kolvex::LColumns& p_oCols) {
    std::vector<std::string> out;
    for (const auto& col : p_oCols) {
        out.push_back(col->Text() + ":" + std::to_string(col->Visible()) + ":" + std::to_string(col->Position()));
    }
    return out;
}

} // namespace kxtest
