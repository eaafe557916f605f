#include "model/FollowHeaders.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/IniBrowser.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/CodePage.h>
#include <kolvex/automation/Variant.h>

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

namespace {

// One following under way: the keys as they match, and the column standing on each header.
class Following {
public:
    Following(const LColumns& p_oColumns, const std::vector<ListHeader>& p_aHeaders, HeaderFollowing& p_oResult)
        : m_aHeaders(p_aHeaders), m_nCount(static_cast<int32_t>(p_aHeaders.size())), m_oResult(p_oResult),
          m_aPlacedAt(p_aHeaders.size() + 1, nullptr) {
        m_aHeaderKeys.reserve(p_aHeaders.size());
        for (const ListHeader& header : p_aHeaders) {
            m_aHeaderKeys.push_back(MatchKey(header.sKey));
        }
        for (const std::shared_ptr<LColumn>& col : p_oColumns) {
            m_aColumnKeys.push_back(MatchKey(col->Key()));
            m_oResult.aColumns.push_back({col, EColumnFate::ecfByIndex, col->Index(), 0});
        }
    }

    // Without keys on both sides there is nothing to follow: by Index, as stored.
    bool HasKeys() const { return HasKey(m_aHeaderKeys) && HasKey(m_aColumnKeys); }
    bool KeylessOnBothSides() const { return !HasKey(m_aHeaderKeys) && !HasKey(m_aColumnKeys); }

    // A keyless list's headers that no stored column stands on (the list grew, or an earlier
    // version stored one column of it): each joins as a new header does.
    std::vector<ColumnFate> NewKeylessColumns() {
        PlaceKeyless();
        std::vector<ColumnFate> added;
        for (int32_t h = 1; h <= m_nCount; ++h) {
            if (m_aPlacedAt[h] == nullptr) {
                added.push_back(NewColumn(h));
            }
        }
        return added;
    }

    // The first header with a key is the key's header; one repeating it is left alone, as a
    // model built from the list leaves it out.
    void FindKeyHeaders() {
        for (int32_t h = 1; h <= m_nCount; ++h) {
            const std::string& key = m_aHeaderKeys[h - 1];
            if (!key.empty() && !m_mHeaderOfKey.try_emplace(key, h).second) {
                m_oResult.aRepeatedHeaders.push_back(h);
            }
        }
    }

    // A column still at its header first, so that a moved one never takes a header from a
    // column that stayed; then the moved ones; the keyless ones last, by Index, on a header
    // that carries no key of its own. What finds no header is gone, with Index 0.
    void PlaceStoredColumns() {
        PlaceKept();
        PlaceMoved();
        PlaceKeyless();
        for (ColumnFate& fate : m_oResult.aColumns) {
            if (fate.eFate == EColumnFate::ecfGone) {
                fate.oColumn->SetIndex(0);
            }
            m_oResult.bChanged = m_oResult.bChanged || fate.oColumn->Index() != fate.nStoredIndex;
        }
    }

    // A column for each header whose key no stored column has, shown with the list's caption
    // and width.
    std::vector<ColumnFate> NewColumns() {
        std::unordered_set<std::string> storedKeys(m_aColumnKeys.begin(), m_aColumnKeys.end());
        std::vector<ColumnFate> added;
        for (int32_t h = 1; h <= m_nCount; ++h) {
            const std::string& key = m_aHeaderKeys[h - 1];
            if (key.empty() || m_mHeaderOfKey[key] != h || storedKeys.contains(key)) {
                continue;
            }
            added.push_back(NewColumn(h));
        }
        return added;
    }

    // Gone columns are the first to go when the model would pass 51 columns; the model is then
    // a fresh collection of the rest.
    std::vector<ColumnFate> DropGoneOverTheLimit(std::shared_ptr<LColumns>& p_oColumns, size_t p_nAdded) {
        int32_t excess = p_oColumns->Count() + static_cast<int32_t>(p_nAdded) - TLayoutRecord::kEntries;
        std::vector<ColumnFate> dropped;
        for (ColumnFate& fate : m_oResult.aColumns) {
            if (excess > 0 && fate.eFate == EColumnFate::ecfGone) {
                fate.eFate = EColumnFate::ecfDropped;
                dropped.push_back(fate);
                --excess;
            }
        }
        if (!dropped.empty()) {
            auto kept = std::make_shared<LColumns>();
            std::erase_if(m_oResult.aColumns,
                          [](const ColumnFate& p_f) { return p_f.eFate == EColumnFate::ecfDropped; });
            kept->Reserve(m_oResult.aColumns.size() + p_nAdded);
            for (ColumnFate& fate : m_oResult.aColumns) {
                kept->Add(fate.oColumn);
            }
            p_oColumns = std::move(kept);
        }
        return dropped;
    }

    void AddNew(LColumns& p_oColumns, std::vector<ColumnFate>& p_aAdded) {
        for (ColumnFate& fate : p_aAdded) {
            if (p_oColumns.Add(fate.oColumn)) {
                m_aPlacedAt[fate.oColumn->Index()] = fate.oColumn.get();
                m_oResult.aColumns.push_back(fate);
            }
        }
    }

    // The shown columns in the order the layout stored, then each new one right after the
    // shown column that stands before it in the list's own order.
    void SetPositions() {
        std::vector<LColumn*> shown = StoredOrder();
        for (ColumnFate& fate : m_oResult.aColumns) {
            if (fate.eFate == EColumnFate::ecfNew) {
                shown.insert(AfterShownBefore(shown, fate), fate.oColumn.get());
            }
        }
        int32_t place = 1;
        for (LColumn* col : shown) {
            col->SetPosition(place++);
        }
    }

private:
    ColumnFate NewColumn(int32_t p_nHeader) const {
        const ListHeader& header = m_aHeaders[static_cast<size_t>(p_nHeader - 1)];
        auto col = std::make_shared<LColumn>();
        col->SetKey(header.sKey);
        col->SetText(header.sText);
        col->SetWidth(header.nWidth);
        col->SetVisible(kx::vbTrue);
        col->SetIndex(p_nHeader);
        return {col, EColumnFate::ecfNew, 0, 0};
    }
    static bool HasKey(const std::vector<std::string>& p_a) {
        return std::any_of(p_a.begin(), p_a.end(), [](const std::string& p_s) { return !p_s.empty(); });
    }
    bool InRange(int32_t p_n) const { return p_n >= 1 && p_n <= m_nCount; }

    void PlaceKept() {
        for (size_t i = 0; i < m_oResult.aColumns.size(); ++i) {
            ColumnFate& fate = m_oResult.aColumns[i];
            const int32_t at = fate.nStoredIndex;
            if (!m_aColumnKeys[i].empty() && InRange(at) && m_aHeaderKeys[at - 1] == m_aColumnKeys[i] &&
                !m_aPlacedAt[at]) {
                fate.eFate = EColumnFate::ecfKept;
                m_aPlacedAt[at] = fate.oColumn.get();
            }
        }
    }

    void PlaceMoved() {
        for (size_t i = 0; i < m_oResult.aColumns.size(); ++i) {
            ColumnFate& fate = m_oResult.aColumns[i];
            if (m_aColumnKeys[i].empty() || fate.eFate == EColumnFate::ecfKept) {
                continue;
            }
            auto found = m_mHeaderOfKey.find(m_aColumnKeys[i]);
            if (found != m_mHeaderOfKey.end() && !m_aPlacedAt[found->second]) {
                fate.eFate = EColumnFate::ecfMoved;
                m_aPlacedAt[found->second] = fate.oColumn.get();
                fate.oColumn->SetIndex(found->second);
            } else {
                fate.eFate = EColumnFate::ecfGone;
            }
        }
    }

    void PlaceKeyless() {
        for (size_t i = 0; i < m_oResult.aColumns.size(); ++i) {
            ColumnFate& fate = m_oResult.aColumns[i];
            const int32_t at = fate.nStoredIndex;
            if (!m_aColumnKeys[i].empty() || !InRange(at)) {
                continue; // out of range: skipped when applied, as always
            }
            if (m_aHeaderKeys[at - 1].empty() && !m_aPlacedAt[at]) {
                m_aPlacedAt[at] = fate.oColumn.get();
            } else {
                fate.eFate = EColumnFate::ecfGone; // its Index now names another column's header
            }
        }
    }

    // The shown stored columns by their stored Position. A column coming back (stored with
    // Index 0) takes its old place before the one that slid into it while it was away.
    std::vector<LColumn*> StoredOrder() const {
        struct Shown {
            LColumn* pColumn;
            bool bBack;
        };
        std::vector<Shown> order;
        for (const ColumnFate& fate : m_oResult.aColumns) {
            const bool onHeader = IsPlaced(fate.eFate) ||
                                  (fate.eFate == EColumnFate::ecfByIndex && InRange(fate.oColumn->Index()));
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
        for (const Shown& each : order) {
            shown.push_back(each.pColumn);
        }
        return shown;
    }

    // Where a new column goes among the shown: after the nearest shown column to its left in
    // the list's order, which it notes; first when there is none.
    std::vector<LColumn*>::iterator AfterShownBefore(std::vector<LColumn*>& p_aShown, ColumnFate& p_oFate) const {
        for (int32_t h = p_oFate.oColumn->Index() - 1; h >= 1; --h) {
            auto it = std::find(p_aShown.begin(), p_aShown.end(), m_aPlacedAt[h]);
            if (m_aPlacedAt[h] != nullptr && it != p_aShown.end()) {
                p_oFate.nAfterHeader = h;
                return it + 1;
            }
        }
        return p_aShown.begin();
    }

    const std::vector<ListHeader>& m_aHeaders;
    const int32_t m_nCount;
    HeaderFollowing& m_oResult;
    std::vector<std::string> m_aHeaderKeys;
    std::vector<std::string> m_aColumnKeys;
    std::unordered_map<std::string, int32_t> m_mHeaderOfKey;
    std::vector<const LColumn*> m_aPlacedAt; // by header, from 1
};

} // namespace

HeaderFollowing FollowHeaders(std::shared_ptr<LColumns>& p_oColumns, const std::vector<ListHeader>& p_aHeaders) {
    HeaderFollowing result;
    if (!p_oColumns) {
        return result;
    }
    Following following(*p_oColumns, p_aHeaders, result);
    if (!following.HasKeys()) {
        if (!following.KeylessOnBothSides() || p_oColumns->Count() == 0) {
            return result;
        }
        std::vector<ColumnFate> added = following.NewKeylessColumns();
        if (added.empty()) {
            return result; // every header has its stored column: the layout stands as stored
        }
        result.bChanged = true;
        following.AddNew(*p_oColumns, added);
        following.SetPositions();
        return result;
    }
    result.bByKey = true;
    following.FindKeyHeaders();
    following.PlaceStoredColumns();
    std::vector<ColumnFate> added = following.NewColumns();
    if (!result.bChanged && added.empty()) {
        return result; // the list did not change: the layout stands exactly as stored
    }
    result.bChanged = true;
    const std::vector<ColumnFate> dropped = following.DropGoneOverTheLimit(p_oColumns, added.size());
    following.AddNew(*p_oColumns, added);
    following.SetPositions();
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
