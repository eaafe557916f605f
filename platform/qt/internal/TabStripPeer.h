#pragma once
// A tab strip as a QTabWidget; each tab holds the window of its page (a form shown inside
// the strip), so only the selected page's controls can be reached.

#include <vector>

#include <QTabWidget>

#include <kolvex/forms/TabStrip.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class TabStripPeer final : public ControlPeer {
public:
    TabStripPeer(QtBackend& p_oBackend, forms::TabStrip& p_ts, QWidget* p_wParent);

    // The widget in which the page of a tab (1-based) sits; none for a tab it does not have.
    QWidget* PageArea(const forms::Form& p_frmPage) const;
    // A page loaded or went: puts the pages' windows into their tabs again.
    void PagesChanged();

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::TabStrip& m_ts;
    QTabWidget* m_wTabs;
    std::vector<QWidget*> m_aAreas;
};

} // namespace kx::qt
