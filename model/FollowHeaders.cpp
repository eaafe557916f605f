#include "model/FollowHeaders.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/IniBrowser.h"
#include "platform/automation/CaseFold.h"
#include "platform/automation/CodePage.h"
#include "platform/automation/Variant.h"

namespace kolvex {

namespace {

// A key as the layout file gives it back, folded: a header's key of 40 characters must meet
// the 30 its column was stored with.
std::string MatchKey(const std::string& p_sKey) {
    if (p_sKey.empty()) {
        return {};
    }
    const std::string stored =
        IniBrowser::TextFromField(kx::AnsiCodec::Current().EncodeFixed(p_sKey, TLayoutRecord::kTextSize));
    return kx::text::FoldCase(stored);
}

bool IsPlaced(EColumnFate p_eFate) {
    return p_eFate == EColumnFate::ecfKept || p_eFate == EColumnFate::ecfMoved || p_eFate == EColumnFate::ecfNew;
}

} // namespace

const char* FateName(EColumnFate p_eFate) {
    switch (p_eFate) {
    case EColumnFate::ecfKept:
        return "kept";
    case EColumnFate::ecfMoved:
        return "moved";
    case EColumnFate::ecfNew:
        return "new";
    case EColumnFate::ecfGone:
        return "gone";
    case EColumnFate::ecfDropped:
        return "dropped";
    case EColumnFate::ecfByIndex:
        break;
    }
    return "by index";
}

bool HeaderFollowing::IsGone(const LColumn& p_oColumn) const {
    return std::any_of(aColumns.begin(), aColumns.end(), [&](const ColumnFate& p_f) {
        return p_f.oColumn.get() == &p_oColumn &&
               (p_f.eFate == EColumnFate::ecfGone || p_f.eFate == EColumnFate::ecfDropped);
    });
}

HeaderFollowing FollowHeaders(std::shared_ptr<LColumns>& p_oColumns, const std::vector<ListHeader>& p_aHeaders) {
    HeaderFollowing result;
    if (!p_oColumns) {
        return result;
    }
    const auto count = static_cast<int32_t>(p_aHeaders.size());
    std::vector<std::string> headerKeys;
    headerKeys.reserve(p_aHeaders.size());
    for (const ListHeader& header : p_aHeaders) {
        headerKeys.push_back(MatchKey(header.sKey));
    }
    std::vector<std::string> columnKeys;
    for (const std::shared_ptr<LColumn>& col : *p_oColumns) {
        columnKeys.push_back(MatchKey(col->Key()));
        result.aColumns.push_back({col, EColumnFate::ecfByIndex, col->Index(), 0});
    }
    auto hasKey = [](const std::vector<std::string>& p_a) {
        return std::any_of(p_a.begin(), p_a.end(), [](const std::string& p_s) { return !p_s.empty(); });
    };
    // Neither side keyed: the stored columns stay by Index, and a header none of them names
    // (the list has more columns than the layout) comes as a new column.
    const bool keyless = !hasKey(headerKeys) && !hasKey(columnKeys);
    if (!keyless && (!hasKey(headerKeys) || !hasKey(columnKeys))) {
        return result; // nothing to follow: by Index, as stored
    }
    result.bByKey = !keyless;

    // The first header with a key is the key's header; one repeating it is left alone, as a
    // model built from the list leaves it out.
    std::unordered_map<std::string, int32_t> headerOfKey;
    for (int32_t h = 1; h <= count; ++h) {
        const std::string& key = headerKeys[h - 1];
        if (!key.empty() && !headerOfKey.try_emplace(key, h).second) {
            result.aRepeatedHeaders.push_back(h);
        }
    }
    std::vector<const LColumn*> placedAt(static_cast<size_t>(count) + 1, nullptr);
    auto inRange = [count](int32_t p_n) { return p_n >= 1 && p_n <= count; };

    // A column still at its header first, so that a moved one never takes a header from a
    // column that stayed; then the moved ones; the keyless ones last, by Index, on a header
    // that carries no key of its own.
    for (size_t i = 0; i < result.aColumns.size(); ++i) {
        ColumnFate& fate = result.aColumns[i];
        const int32_t at = fate.nStoredIndex;
        if (!columnKeys[i].empty() && inRange(at) && headerKeys[at - 1] == columnKeys[i] && !placedAt[at]) {
            fate.eFate = EColumnFate::ecfKept;
            placedAt[at] = fate.oColumn.get();
        }
    }
    for (size_t i = 0; i < result.aColumns.size(); ++i) {
        ColumnFate& fate = result.aColumns[i];
        if (columnKeys[i].empty() || fate.eFate == EColumnFate::ecfKept) {
            continue;
        }
        auto found = headerOfKey.find(columnKeys[i]);
        if (found != headerOfKey.end() && !placedAt[found->second]) {
            fate.eFate = EColumnFate::ecfMoved;
            placedAt[found->second] = fate.oColumn.get();
            fate.oColumn->SetIndex(found->second);
        } else {
            fate.eFate = EColumnFate::ecfGone;
        }
    }
    for (size_t i = 0; i < result.aColumns.size(); ++i) {
        ColumnFate& fate = result.aColumns[i];
        const int32_t at = fate.nStoredIndex;
        if (!columnKeys[i].empty() || !inRange(at)) {
            continue; // out of range: skipped when applied, as always
        }
        if (headerKeys[at - 1].empty() && !placedAt[at]) {
            placedAt[at] = fate.oColumn.get();
        } else if (!keyless) {
            fate.eFate = EColumnFate::ecfGone; // its Index now names another column's header
        }
    }
    for (ColumnFate& fate : result.aColumns) {
        if (fate.eFate == EColumnFate::ecfGone) {
            fate.oColumn->SetIndex(0);
        }
        result.bChanged = result.bChanged || fate.oColumn->Index() != fate.nStoredIndex;
    }

    std::unordered_set<std::string> storedKeys(columnKeys.begin(), columnKeys.end());
    std::vector<ColumnFate> added;
    for (int32_t h = 1; h <= count; ++h) {
        const std::string& key = headerKeys[h - 1];
        const bool isNew = keyless ? placedAt[h] == nullptr
                                   : !key.empty() && headerOfKey[key] == h && !storedKeys.contains(key);
        if (!isNew) {
            continue;
        }
        const ListHeader& header = p_aHeaders[static_cast<size_t>(h - 1)];
        auto col = std::make_shared<LColumn>();
        col->SetKey(header.sKey);
        col->SetText(header.sText);
        col->SetWidth(header.nWidth);
        col->SetVisible(kx::vbTrue);
        col->SetIndex(h);
        added.push_back({col, EColumnFate::ecfNew, 0, 0});
    }
    if (!result.bChanged && added.empty()) {
        return result; // the list did not change: the layout stands exactly as stored
    }
    result.bChanged = true;

    // Gone columns are the first to go when the model would pass 51 columns.
    int32_t excess = p_oColumns->Count() + static_cast<int32_t>(added.size()) - TLayoutRecord::kEntries;
    std::vector<ColumnFate> dropped;
    for (ColumnFate& fate : result.aColumns) {
        if (excess > 0 && fate.eFate == EColumnFate::ecfGone) {
            fate.eFate = EColumnFate::ecfDropped;
            dropped.push_back(fate);
            --excess;
        }
    }
    if (!dropped.empty()) {
        auto kept = std::make_shared<LColumns>();
        std::erase_if(result.aColumns,
                      [](const ColumnFate& p_f) { return p_f.eFate == EColumnFate::ecfDropped; });
        kept->Reserve(result.aColumns.size() + added.size());
        for (ColumnFate& fate : result.aColumns) {
            kept->Add(fate.oColumn);
        }
        p_oColumns = std::move(kept);
    }
    for (ColumnFate& fate : added) {
        if (p_oColumns->Add(fate.oColumn)) {
            placedAt[fate.oColumn->Index()] = fate.oColumn.get();
            result.aColumns.push_back(fate);
        }
    }

    // The shown columns in the order the layout stored, then each new one right after the
    // shown column that stands before it in the list's own order.
    // A column coming back (stored with Index 0) takes its old place before the one that
    // slid into it while it was away.
    struct Shown {
        LColumn* pColumn;
        bool bBack;
    };
    std::vector<Shown> order;
    for (const ColumnFate& fate : result.aColumns) {
        const bool onHeader = IsPlaced(fate.eFate) || (fate.eFate == EColumnFate::ecfByIndex &&
                                                       inRange(fate.oColumn->Index()));
        if (fate.eFate != EColumnFate::ecfNew && onHeader && fate.oColumn->Visible() == kx::vbTrue) {
            order.push_back({fate.oColumn.get(), fate.nStoredIndex == 0});
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Shown& p_a, const Shown& p_b) {
        if (p_a.pColumn->Position() != p_b.pColumn->Position()) {
            return p_a.pColumn->Position() < p_b.pColumn->Position();
        }
        return p_a.bBack && !p_b.bBack;
    });
    std::vector<LColumn*> shown;
    for (const Shown& s : order) {
        shown.push_back(s.pColumn);
    }
    for (ColumnFate& fate : result.aColumns) {
        if (fate.eFate != EColumnFate::ecfNew) {
            continue;
        }
        auto at = shown.begin();
        for (int32_t h = fate.oColumn->Index() - 1; h >= 1; --h) {
            auto it = std::find(shown.begin(), shown.end(), placedAt[h]);
            if (placedAt[h] != nullptr && it != shown.end()) {
                at = it + 1;
                fate.nAfterHeader = h;
                break;
            }
        }
        shown.insert(at, fate.oColumn.get());
    }
    int32_t place = 1;
    for (LColumn* col : shown) {
        col->SetPosition(place++);
    }
    result.aColumns.insert(result.aColumns.end(), dropped.begin(), dropped.end());
    return result;
}

std::vector<ListHeader> ListHeadersOf(const kx::listview::ColumnHeaders& p_oHeaders) {
    std::vector<ListHeader> headers;
    for (const std::shared_ptr<kx::listview::ColumnHeader>& header : p_oHeaders) {
        // Clamped: a width no model can hold must not cost the list its layout.
        const double width = std::clamp(static_cast<double>(header->Width()), -2147483648.0, 2147483647.0);
        headers.push_back({header->Key(), header->Text(), kx::RoundToLong(width)});
    }
    return headers;
}

} // namespace kolvex
