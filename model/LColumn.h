#pragma once
// One column of a list view as the add-on keeps it: caption, key, tag, index, width,
// visibility and place among the shown columns. Plain values, no checks.

#include <cstdint>
#include <string>

#include <kolvex/automation/Object.h>

namespace kolvex {

class LColumn : public kx::Object {
public:
    std::string TypeName() const override { return "LColumn"; }

    const std::string& Text() const { return m_sText; }
    void SetText(std::string p_sText) { m_sText = std::move(p_sText); }
    const std::string& Key() const { return m_sKey; }
    void SetKey(std::string p_sKey) { m_sKey = std::move(p_sKey); }
    const std::string& Tag() const { return m_sTag; }
    void SetTag(std::string p_sTag) { m_sTag = std::move(p_sTag); }
    int32_t Index() const { return m_nIndex; }
    void SetIndex(int32_t p_nIndex) { m_nIndex = p_nIndex; }
    int32_t Width() const { return m_nWidth; }
    void SetWidth(int32_t p_nWidth) { m_nWidth = p_nWidth; }
    // -1 shown, 0 hidden. Any other 16-bit value is kept as given: the add-on then neither
    // hides nor places that column's header (the list keeps it as it is), and the field
    // chooser shows it ticked (its OK stores -1).
    kx::VBool Visible() const { return m_bVisible; }
    void SetVisible(kx::VBool p_bVisible) { m_bVisible = p_bVisible; }
    int32_t Position() const { return m_nPosition; }
    void SetPosition(int32_t p_nPosition) { m_nPosition = p_nPosition; }

    // The member table, also for the library's type description.
    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    std::string m_sText;
    std::string m_sKey;
    std::string m_sTag;
    int32_t m_nIndex = 0;
    int32_t m_nWidth = 0;
    kx::VBool m_bVisible = kx::vbFalse;
    int32_t m_nPosition = 0;
};

} // namespace kolvex
