/*
 * Keeps the columns in a vector in the order they came, with a map from folded key to place in
 * that vector. Add writes both, Item reads through either one, and NewEnum walks the vector. Since
 * no column is removed, a place once in the map stays right. The member table at the end offers
 * the same methods to automation callers.
 */
#include "model/LColumns.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/CaseFold.h"

namespace kolvex {

std::shared_ptr<LColumn> LColumns::Add(std::shared_ptr<LColumn>& p_oCol) {
    // An empty key is accepted like any other, so at most one keyless column is stored.
    try {
        if (!p_oCol) {
            kx::RaiseRunTime(kx::rteObjectNotSet);
        }
        // The place is the vector's size before the push: with two columns stored, the third gets
        // 2. A key already taken leaves the map as it was.
        auto [it, inserted] =
            m_mByFoldedKey.try_emplace(kx::text::FoldCase(p_oCol->Key()), m_aColumns.size());
        if (!inserted) {
            return {};
        }
        try {
            m_aColumns.push_back(p_oCol);
        } catch (...) {
            // Without this the key would stay taken and lead Item to an element that does not
            // exist.
            m_mByFoldedKey.erase(it);
            throw;
        }
        return p_oCol;
    } catch (const std::exception&) {
        return {};
    }
}

void LColumns::Reserve(size_t p_nColumns) {
    m_aColumns.reserve(p_nColumns);
    m_mByFoldedKey.reserve(p_nColumns);
}

std::shared_ptr<LColumn> LColumns::Item(kx::Variant& p_vIndexKey) const {
    if (p_vIndexKey.IsString()) {
        auto it = m_mByFoldedKey.find(kx::text::FoldCase(p_vIndexKey.ToString()));
        if (it == m_mByFoldedKey.end()) {
            kx::RaiseRunTime(kx::rteInvalidCall);
        }
        return m_aColumns[it->second];
    }
    // Text does not get this far, so "2" is looked up as a key while the number 2 gives element 1.
    int32_t position = p_vIndexKey.ToLong();
    if (position < 1 || position > Count()) {
        kx::RaiseRunTime(kx::rteSubscript);
    }
    return m_aColumns[static_cast<size_t>(position - 1)];
}

std::shared_ptr<kx::Enumerator> LColumns::NewEnum() const {
    auto self = std::static_pointer_cast<const LColumns>(shared_from_this());
    // The place is held through a shared pointer so that copies of the callable advance together;
    // self keeps the collection alive meanwhile.
    auto at = std::make_shared<size_t>(0);
    return std::make_shared<kx::Enumerator>([self, at]() -> std::optional<kx::Variant> {
        if (*at >= self->m_aColumns.size()) {
            return std::nullopt;
        }
        return kx::Variant(self->m_aColumns[(*at)++]);
    });
}

const kx::MemberTable& LColumns::ClassMembers() {
    using B = kx::Bind<LColumns>;
    static const kx::MemberTable table{
        B::Method("Add",
                  [](LColumns& self, kx::Args a) -> kx::Variant {
                      kx::detail::ExpectArgs(a, 1);
                      std::shared_ptr<LColumn> col;
                      try {
                          col = a[0].ToObjectOf<LColumn>();
                      } catch (const kx::AutomationError&) {
                          return kx::Variant(nullptr); // a refusal reaches no caller
                      }
                      std::shared_ptr<LColumn> added = self.Add(col);
                      // The argument is set from col even when Add has refused the column.
                      a[0] = kx::Variant(col);
                      return kx::Variant(added);
                  })
            .Params("(p_oCol As LColumn) As LColumn"),
        B::Get("Count", &LColumns::Count).Params(" As Long"),
        B::Method("Item",
                  [](LColumns& self, kx::Args a) -> kx::Variant {
                      kx::detail::ExpectArgs(a, 1);
                      return kx::Variant(self.Item(a[0]));
                  })
            .Params("(vntIndexKey As Variant) As LColumn"),
        B::Method("NewEnum", [](LColumns& self) { return self.NewEnum(); }).Hidden(),
    };
    return table;
}

} // namespace kolvex
