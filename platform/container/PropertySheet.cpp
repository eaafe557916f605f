/*
 * Builds a dialog around a set of property pages and runs their life cycle. The constructor sizes
 * and lays out the controls and wires the handlers; loading calls Open, and unloading unloads the
 * pages too. Pages report through SetChanged to PageChanged, which keeps the Apply button in step
 * with their marks.
 */
#include <kolvex/container/PropertySheet.h>

#include <algorithm>

namespace kx::container {

namespace {
constexpr int32_t kMargin = 120;
constexpr int32_t kButtonWidth = 1095;
constexpr int32_t kButtonHeight = 375;
constexpr int32_t kTabHeight = 360;
} // namespace

PropertySheet::PropertySheet(std::string p_sCaption, std::vector<std::shared_ptr<PropertyPage>> p_aPages,
                             std::vector<std::shared_ptr<forms::Control>> p_aSelection)
    : Form("PropertySheet"), m_aPages(std::move(p_aPages)), m_aSelection(std::move(p_aSelection)) {
    SetCaption(std::move(p_sCaption));
    SetBorderStyle(forms::vbFixedDialog);
    SetMinButton(vbFalse);
    SetMaxButton(vbFalse);
    SetShowInTaskbar(vbFalse);
    SetStartUpPosition(forms::vbStartUpOwner);
    int32_t width = 0;
    int32_t height = 0;
    // The tab strip is made to fit the widest and the tallest page, which need not be the same
    // one.
    for (const auto& p : m_aPages) {
        width = std::max(width, p->ClientWidth());
        height = std::max(height, p->ClientHeight());
    }
    m_oTabs = AddControl<forms::TabStrip>("tsPages");
    m_oTabs->SetLeft(kMargin);
    m_oTabs->SetTop(kMargin);
    m_oTabs->SetWidth(width + 2 * kMargin);
    m_oTabs->SetHeight(height + kTabHeight + kMargin);
    for (const auto& p : m_aPages) {
        p->SetSheet(this);
        m_oTabs->AddTab(p);
    }
    int32_t top = m_oTabs->Top() + m_oTabs->Height() + kMargin;
    int32_t right = m_oTabs->Left() + m_oTabs->Width();
    // Places are counted from the right edge: with right at 6360, Apply (1) starts at 5265 and
    // ends at 6360, and Cancel (2) starts at 4050, leaving a gap of 120.
    auto button = [&](const char* p_sName, const char* p_sCaption, int p_nFromRight) {
        auto b = AddControl<forms::CommandButton>(p_sName);
        b->SetCaption(p_sCaption);
        b->SetLeft(right - p_nFromRight * (kButtonWidth + kMargin) + kMargin);
        b->SetTop(top);
        b->SetWidth(kButtonWidth);
        b->SetHeight(kButtonHeight);
        return b;
    };
    m_btOk = button("btOk", "OK", 3);
    m_btCancel = button("btCancel", "Cancel", 2);
    m_btApply = button("btApply", "Apply", 1);
    m_btOk->SetDefault(vbTrue);
    m_btCancel->SetCancel(vbTrue);
    m_btApply->SetEnabled(vbFalse);
    SetClientWidth(right + kMargin);
    SetClientHeight(top + kButtonHeight + kMargin);

    m_btOk->OnClick = [this] {
        // Changes are applied first, since unloading the sheet also unloads its pages.
        Apply();
        Unload();
    };
    m_btCancel->OnClick = [this] { Unload(); };
    m_btApply->OnClick = [this] { Apply(); };
    OnLoad = [this] { Open(); };
    OnUnload = [this](int16_t&) {
        for (const auto& p : m_aPages) {
            p->Unload();
        }
    };
}

// Pages are shared and may outlive the sheet; clearing the pointer keeps SetChanged from calling a
// destroyed one.
PropertySheet::~PropertySheet() {
    for (const auto& p : m_aPages) {
        p->SetSheet(nullptr);
    }
}

void PropertySheet::Open() {
    for (const auto& p : m_aPages) {
        p->Load();
        p->HandOver(m_aSelection);
    }
    if (!m_aPages.empty()) {
        m_oTabs->SelectTab(1);
    }
    // Brings Apply in line with marks the pages set while loading or in SelectionChanged.
    PageChanged();
}

void PropertySheet::Apply() {
    for (const auto& p : m_aPages) {
        if (p->Changed() != 0) {
            p->RaiseApplyChanges();
            // Cleared only after ApplyChanges returns, so a page that throws stays marked and
            // later pages are not reached. Clearing the last mark disables Apply through
            // PageChanged.
            p->SetChanged(vbFalse);
        }
    }
}

void PropertySheet::PageChanged() {
    bool any = std::any_of(m_aPages.begin(), m_aPages.end(), [](const auto& p) { return p->Changed() != 0; });
    if ((m_btApply->Enabled() != 0) != any) {
        m_btApply->SetEnabled(ToVBool(any));
    }
}

} // namespace kx::container
