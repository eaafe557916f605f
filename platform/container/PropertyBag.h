#pragma once
// The property store a user control reads its stored properties from and writes them to:
// named values, names compared without regard to case, kept in the order first written.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <kolvex/automation/Object.h>

#pragma GCC visibility push(default)

namespace kx::container {

class PropertyBag : public Object {
public:
    std::string TypeName() const override { return "PropertyBag"; }

    // The stored value, else the default.
    Variant ReadProperty(std::string_view p_sName, const Variant& p_vDefault = {}) const;
    // Stores the value; a value equal to the given default is not stored (and an older
    // value under the name goes). Objects cannot be stored (380).
    void WriteProperty(std::string_view p_sName, const Variant& p_vValue,
                       const std::optional<Variant>& p_vDefault = std::nullopt);

    bool Contains(std::string_view p_sName) const;
    const std::vector<std::pair<std::string, Variant>>& Entries() const { return m_aEntries; }

protected:
    const MemberTable& Members() const override;

private:
    std::vector<std::pair<std::string, Variant>> m_aEntries;
};

} // namespace kx::container

#pragma GCC visibility pop
