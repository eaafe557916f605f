/*
 * Shows a tab strip's pages as tabs of a QTabWidget, with one area widget per page, matched by
 * index. Run-time changes go through Apply to ApplyOwn, which adds missing areas before filling
 * them and selecting. A user's pick goes to the run time, whose selection is then applied back.
 */
#include <kolvex/qt/internal/TabStripPeer.h>

#include <QVBoxLayout>

#include <kolvex/qt/internal/FormPeer.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

TabStripPeer::TabStripPeer(QtBackend& p_oBackend, forms::TabStrip& p_ts, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_ts, new QTabWidget(p_wParent)), m_ts(p_ts),
      m_wTabs(static_cast<QTabWidget*>(Widget())) {
    QObject::connect(m_wTabs, &QTabWidget::currentChanged, Context(), [this](int p_nIndex) {
        // Adding the first tab or setting the index in ApplyOwn emits this too; Qt passes -1 when
        // no tab is current.
        if (Applying() || p_nIndex < 0) {
            return;
        }
        forms::TabStrip& ts = m_ts;
        // Qt counts from 0, the run time from 1: index 2 selects tab 3.
        if (User([&ts, p_nIndex] { ts.UserSelectTab(p_nIndex + 1); })) {
            Apply("SelectedTab"); // a refused selection shows the selected tab again
        }
    });
}

QWidget* TabStripPeer::PageArea(const forms::Form& p_frmPage) const {
    const auto& pages = m_ts.Pages();
    // A new page has no area until ApplyOwn runs, hence the second bound.
    for (size_t i = 0; i < pages.size() && i < m_aAreas.size(); ++i) {
        if (pages[i].get() == &p_frmPage) {
            return m_aAreas[i];
        }
    }
    return nullptr;
}

void TabStripPeer::PagesChanged() {
    Apply("Tabs");
}

void TabStripPeer::ApplyOwn(std::string_view p_sSetting) {
    const auto& pages = m_ts.Pages();
    while (m_aAreas.size() < pages.size()) {
        auto* area = new QWidget();
        // The page fills its tab, however much smaller it was designed: no band of the tab's
        // own colour beside or below it.
        auto* fill = new QVBoxLayout(area);
        fill->setContentsMargins(0, 0, 0, 0);
        m_aAreas.push_back(area);
        m_wTabs->addTab(area, QString());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        m_wTabs->setTabText(static_cast<int>(i), ToQString(pages[i]->Caption()));
        // A page still without a window is picked up by a later call; indexOf prevents adding one
        // twice.
        if (auto* fp = dynamic_cast<FormPeer*>(pages[i]->GetPeer()); fp != nullptr && fp->Window() != nullptr &&
                                                                      m_aAreas[i]->layout()->indexOf(fp->Window()) < 0) {
            m_aAreas[i]->layout()->addWidget(fp->Window());
            fp->Window()->setVisible(pages[i]->Visible() != 0);
        }
    }
    m_wTabs->setCurrentIndex(m_ts.SelectedTab() - 1);
}

} // namespace kx::qt
