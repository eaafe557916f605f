#pragma once
// One column header of a list view: its creation number, key, caption, width in twips,
// display position, icon and alignment. Writes from the program never notify the list.

#include <cstdint>
#include <string>

#include <kolvex/automation/Object.h>

#pragma GCC visibility push(default)

namespace kx::listview {

class ColumnHeaders;

enum EColumnAlignment : int16_t { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };

class ColumnHeader : public Object {
public:
    std::string TypeName() const override { return "ColumnHeader"; }

    int32_t Index() const { return m_nIndex; } // creation number, unchanged when it moves
    const std::string& Key() const { return m_sKey; }
    const std::string& Text() const { return m_sText; }
    void SetText(std::string p_s);
    float Width() const { return m_fWidth; }
    // 0 makes the column invisible while it keeps its place; a negative width raises 380.
    void SetWidth(float p_f);
    // 1-based display position; writing p moves the header to slot p and shifts the
    // others; outside 1 to N raises 380.
    int16_t Position() const;
    void SetPosition(int16_t p_n);
    const Variant& Icon() const { return m_vIcon; }
    void SetIcon(Variant p_v);
    int16_t Alignment() const { return m_nAlignment; }
    void SetAlignment(int16_t p_n);

protected:
    const MemberTable& Members() const override;

private:
    friend class ColumnHeaders;
    ColumnHeaders& Owner() const;

    ColumnHeaders* m_pOwner = nullptr;
    int32_t m_nIndex = 0;
    std::string m_sKey;
    std::string m_sText;
    float m_fWidth = 1440.0f;
    Variant m_vIcon = Variant(int32_t{0});
    int16_t m_nAlignment = lvwColumnLeft;
};

} // namespace kx::listview

#pragma GCC visibility pop
