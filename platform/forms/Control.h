#pragma once
// The base of every control on a form: its name, place and size in twips, enabled and
// visible flags, the holder it sits in, focus and the KeyPress it gets while focused.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <kolvex/automation/Object.h>
#include <kolvex/forms/Peer.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class ControlHolder;
class Form;

// Key codes of KeyDown, and its shift keys.
enum EKeyCode : int16_t {
    vbKeyReturn = 13,
    vbKeyEscape = 27,
    vbKeySpace = 32,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyApps = 93, // the context-menu key
    vbKeyF1 = 112,
    vbKeyF10 = 121,
};
enum EShiftMask : int16_t { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

class Control : public Object {
public:
    static constexpr float kDefaultFontSize = 8.25f; // points, until the program sets one
    const std::string& Name() const { return m_sName; }
    int32_t Left() const { return m_nLeft; }
    void SetLeft(int32_t p_n);
    int32_t Top() const { return m_nTop; }
    void SetTop(int32_t p_n);
    int32_t Width() const { return m_nWidth; }
    void SetWidth(int32_t p_n);
    int32_t Height() const { return m_nHeight; }
    void SetHeight(int32_t p_n);
    VBool Enabled() const { return m_bEnabled; }
    void SetEnabled(VBool p_b);
    VBool Visible() const { return m_bVisible; }
    void SetVisible(VBool p_b);
    // The font of its text; an empty name is the backend's usual font.
    const std::string& FontName() const { return m_sFontName; }
    void SetFontName(std::string p_s);
    float FontSize() const { return m_fFontSize; } // points
    void SetFontSize(float p_f);
    VBool FontBold() const { return m_bFontBold; }
    void SetFontBold(VBool p_b);
    int16_t FontCharset() const { return m_nFontCharset; } // 0 Western, 204 Cyrillic, ...
    void SetFontCharset(int16_t p_n);
    // What a screen reader calls the control; empty: its caption, as the backend finds it.
    const std::string& AccessibleName() const { return m_sAccessibleName; }
    void SetAccessibleName(std::string p_s);

    // The frame, form or user control that holds it, and the form it sits on (none for a
    // control not placed yet, or one inside a user control).
    ControlHolder* Container() const { return m_pContainer; }
    Form* ParentForm() const;
    // The object a late-bound caller gets as its Parent: the form, else the holder.
    ObjectRef ParentObject() const;

    // Whether the control can take the focus, and taking it (false when it cannot now).
    virtual bool CanFocus() const { return false; }
    bool SetFocus();
    bool HasFocus() const;

    // A key typed while the control has the focus.
    virtual void KeyPress(int16_t& p_nKeyAscii);
    std::function<void(int16_t& p_nKeyAscii)> OnKeyPress;
    // A key pressed while the control has the focus, by its key code (vbKeyUp, ...) and the
    // shift keys held (vbShiftMask | vbCtrlMask | vbAltMask). A code set to 0 is taken: the
    // key goes no further (no KeyPress, nothing of the toolkit's own).
    virtual void KeyDown(int16_t& p_nKeyCode, int16_t p_nShift);
    std::function<void(int16_t& p_nKeyCode, int16_t p_nShift)> OnKeyDown;
    // Whether KeyDown can take a key: a backend need not ask otherwise.
    virtual bool TakesKeyDown() const { return static_cast<bool>(OnKeyDown); }

    // The form it sits on shows or unloads; a user control runs its own events then.
    virtual void FormShown() {}
    virtual void FormUnloading() {}

    // A callable that puts the control's settings and contents back as they stand now,
    // quietly: it runs while the form is unloaded, when no peer exists. The form keeps one
    // per control as its design and runs them each time it unloads.
    virtual std::function<void()> DesignRestorer();

    Peer* GetPeer() const { return m_oPeer.get(); }
    void SetPeer(std::unique_ptr<Peer> p_oPeer) { m_oPeer = std::move(p_oPeer); }

protected:
    // Tells the backend the program changed a setting.
    void Changed(std::string_view p_sSetting);
    // The members every control serves late-bound; a class's table builds on it.
    static const MemberTable& ControlMembers();

private:
    friend class ControlHolder;
    std::string m_sName;
    int32_t m_nLeft = 0;
    int32_t m_nTop = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    VBool m_bEnabled = vbTrue;
    VBool m_bVisible = vbTrue;
    std::string m_sFontName;
    float m_fFontSize = kDefaultFontSize;
    VBool m_bFontBold = vbFalse;
    int16_t m_nFontCharset = 0;
    std::string m_sAccessibleName;
    ControlHolder* m_pContainer = nullptr;
    std::unique_ptr<Peer> m_oPeer;
};

} // namespace kx::forms

#pragma GCC visibility pop
