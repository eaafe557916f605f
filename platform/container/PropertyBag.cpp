/*
 * Keeps named values in a vector and finds them by a linear search that ignores case. Reading
 * falls back to the caller's default, and writing leaves out values equal to the default, so both
 * sides must use the same default for a value to survive a round trip. Members offers reading and
 * writing to callers by name.
 */
#include <kolvex/container/PropertyBag.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>

namespace kx::container {

namespace {
// The entry stored under the name, compared without regard to case.
template <class TEntries> auto FindEntry(TEntries& p_aEntries, std::string_view p_sName) {
    return std::find_if(p_aEntries.begin(), p_aEntries.end(),
                        [p_sName](const auto& e) { return text::EqualsNoCase(e.first, p_sName); });
}
} // namespace

Variant PropertyBag::ReadProperty(std::string_view p_sName, const Variant& p_vDefault) const {
    auto it = FindEntry(m_aEntries, p_sName);
    return it != m_aEntries.end() ? it->second : p_vDefault;
}

void PropertyBag::WriteProperty(std::string_view p_sName, const Variant& p_vValue,
                                const std::optional<Variant>& p_vDefault) {
    if (p_vValue.IsObject()) {
        RaiseRunTime(rteInvalidPropertyValue,
                     "the property " + std::string(p_sName) + " cannot store an object");
    }
    auto it = FindEntry(m_aEntries, p_sName);
    // With 7 stored, writing 5 with default 5 removes the entry, and a read with default 5 then
    // gives 5.
    if (p_vDefault && *p_vDefault == p_vValue) {
        if (it != m_aEntries.end()) {
            m_aEntries.erase(it);
        }
        return;
    }
    if (it != m_aEntries.end()) {
        // A replaced value keeps its place and the spelling of its first name; one removed and
        // written again goes to the end.
        it->second = p_vValue;
    } else {
        m_aEntries.emplace_back(std::string(p_sName), p_vValue);
    }
}

bool PropertyBag::Contains(std::string_view p_sName) const {
    return FindEntry(m_aEntries, p_sName) != m_aEntries.end();
}

const MemberTable& PropertyBag::Members() const {
    using B = Bind<PropertyBag>;
    static const MemberTable table{
        B::Method("ReadProperty",
                  [](PropertyBag& self, Args a) -> Variant {
                      if (a.empty() || a.size() > 2) {
                          RaiseRunTime(rteWrongArguments);
                      }
                      // Without a second argument, a missing property reads as an empty Variant.
                      return self.ReadProperty(a[0].ToString(), a.size() > 1 ? a[1] : Variant());
                  }),
        B::Method("WriteProperty",
                  [](PropertyBag& self, Args a) {
                      if (a.size() < 2 || a.size() > 3) {
                          RaiseRunTime(rteWrongArguments);
                      }
                      std::optional<Variant> def;
                      // An Empty default counts as none, so writing Empty with an Empty default
                      // through this table does store an entry.
                      if (a.size() > 2 && !a[2].IsEmpty()) {
                          def = a[2];
                      }
                      self.WriteProperty(a[0].ToString(), a[1], def);
                  }),
    };
    return table;
}

} // namespace kx::container
