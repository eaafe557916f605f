#pragma once
// The add-on's hidden holder of the header's popup menu: one item that opens the field
// chooser on the add-on's own column collection, and RefreshList when the user confirmed it.
// The form itself is never shown.

#include <memory>
#include <string>

#include "model/LColumns.h"
#include "platform/automation/EventSource.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

namespace kolvex {

class frmPopup : public kx::forms::Form {
public:
    struct Events {
        // The field chooser was closed without cancelling.
        virtual void RefreshList() = 0;

    protected:
        ~Events() = default;
    };

    frmPopup();

    // The add-on's model, handed over by reference before each popup.
    const std::shared_ptr<LColumns>& Columns() const { return m_oColumns; }
    void SetColumns(std::shared_ptr<LColumns> p_oColumns) { m_oColumns = std::move(p_oColumns); }
    const std::string& PopupCaption() const { return m_sPopupCaption; }
    void SetPopupCaption(std::string p_s) { m_sPopupCaption = std::move(p_s); }
    const std::string& PopupCancelButton() const { return m_sPopupCancelButton; }
    void SetPopupCancelButton(std::string p_s) { m_sPopupCancelButton = std::move(p_s); }
    const std::string& PopupOkButton() const { return m_sPopupOkButton; }
    void SetPopupOkButton(std::string p_s) { m_sPopupOkButton = std::move(p_s); }

    // Shows mnListPopUp at the mouse pointer and returns when it has closed. A non-empty
    // PopupCaption names the item first; an empty one leaves the item as it last was.
    // Choosing the item shows a new field chooser modally on Columns, with the non-empty
    // texts as its caption and button captions, and raises RefreshList unless cancelled.
    void Popup();

    const std::shared_ptr<kx::forms::Menu>& mnListPopUp() const { return m_mnListPopUp; }
    const std::shared_ptr<kx::forms::Menu>& miFieldChooser() const { return m_miFieldChooser; }

    void SetEventSink(Events* p_oSink) { m_oEvents.SetEventSink(p_oSink); }
    Events* EventSink() const { return m_oEvents.EventSink(); }

    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    void miFieldChooser_Click();

    std::shared_ptr<LColumns> m_oColumns;
    std::string m_sPopupCaption;
    std::string m_sPopupCancelButton;
    std::string m_sPopupOkButton;
    std::shared_ptr<kx::forms::Menu> m_mnListPopUp;
    std::shared_ptr<kx::forms::Menu> m_miFieldChooser;
    kx::EventSource<Events> m_oEvents;
};

} // namespace kolvex
