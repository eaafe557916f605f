// A tiny control library for the container's tests: the automation entry points, one user
// control (Probe) that watches its list view's header from run mode, and its property page.

#include <map>
#include <memory>
#include <string>

#include <kolvex/automation/TypeDescription.h>
#include <kolvex/container/ControlLibrary.h>
#include <kolvex/container/PropertyPage.h>
#include <kolvex/container/UserControl.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/HeaderNotification.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/window/Window.h>

namespace {

class Probe;

// Hooked lists: their window, the probe watching it and the procedure it replaced.
struct Hook {
    // Not owned. Unhook() erases the entry from both Terminate() and the destructor, so the
    // pointer does not outlive its probe.
    Probe* pProbe;
    intptr_t nOldProc;
};
// Keyed by window handle. A window procedure is a plain function with no object behind it, so
// HookProc has only the handle by which to find its probe.
std::map<int32_t, Hook>& Hooks() {
    static std::map<int32_t, Hook> hooks;
    return hooks;
}

class Probe : public kx::container::UserControl {
public:
    Probe() : UserControl("Probe") {}
    // Covers a probe destroyed without Terminate(). After Terminate() the handle is already 0 and
    // this second call changes nothing.
    ~Probe() override { Unhook(); }

    const std::string& ListName() const { return m_sListName; }
    // Stores the name and announces the change, but leaves the current hook alone: the list is
    // looked up by name in ReadProperties().
    void SetListName(std::string p_s) {
        m_sListName = std::move(p_s);
        PropertyChanged("ListName");
    }
    int32_t Seen() const { return m_nSeen; }
    const std::string& Widths() const { return m_sWidths; }

    std::vector<std::string> PropertyPages() const override { return {"ppProbe"}; }

    static const kx::MemberTable& Table() {
        using B = kx::Bind<Probe>;
        // Extends the members every user control has. Prop entries can be read and written, Get
        // entries only read. The table is static because TypeLib() keeps its address.
        static const kx::MemberTable table{UserControlMembers(),
                                           {
                                               B::Prop("ListName", &Probe::ListName, &Probe::SetListName),
                                               B::Get("Seen", &Probe::Seen),
                                               B::Get("Widths", &Probe::Widths),
                                               B::Get("Life", &Probe::Life),
                                           }};
        return table;
    }

    // HookProc calls this for each WM_NOTIFY of the hooked list. Notifications that do not come
    // from the header yield no kind and are not counted; of the rest all raise the count, but only
    // a resize refreshes the widths.
    void Heard(intptr_t p_nLParam) {
        auto kind = kx::listview::HeaderNotificationKind(p_nLParam);
        if (!kind) {
            return;
        }
        ++m_nSeen;
        if (*kind == kx::listview::EHeaderAction::haResized) {
            m_sWidths = CurrentWidths();
        }
    }

protected:
    // Each life cycle call adds its letter to m_sLife, so Initialize, ReadProperties and Show in
    // that order make Life read "IRS".
    void Initialize() override { m_sLife += "I"; }
    void ReadProperties(kx::container::PropertyBag& p_bag) override {
        m_sLife += "R";
        m_sListName = p_bag.ReadProperty("ListName", "").ToString();
        m_nSeen = p_bag.ReadProperty("Seen", int32_t{0}).ToLong();
        m_sWidths = p_bag.ReadProperty("Widths", "").ToString();
        auto list = ParentControls();
        for (int32_t i = 0; i < list->Count(); ++i) {
            auto c = list->Item(i);
            // The type name is tested before the cast because static_pointer_cast checks nothing
            // at run time. Without a match m_oList keeps its value, which is null on a first read.
            if (c->TypeName() == "ListView" && c->Name() == m_sListName) {
                m_oList = std::static_pointer_cast<kx::listview::ListView>(c);
            }
        }
        // At design time the list is found but not hooked, so Seen does not move there.
        if (UserMode() && m_oList) {
            HookList();
        }
    }
    void WriteProperties(kx::container::PropertyBag& p_bag) override {
        m_sLife += "W";
        p_bag.WriteProperty("ListName", m_sListName);
        // With a list the current widths are saved, even if no resize was heard. Without one the
        // text that was read goes back unchanged rather than being lost.
        p_bag.WriteProperty("Widths", m_oList ? CurrentWidths() : m_sWidths);
        p_bag.WriteProperty("Seen", m_nSeen);
    }
    void Show() override { m_sLife += "S"; }
    void Terminate() override {
        m_sLife += "T";
        Unhook();
    }
    const kx::MemberTable& Members() const override { return Table(); }

private:
    const std::string& Life() const { return m_sLife; }
    // Needs m_oList to be set; callers test it or run from a hook that was placed through it. The
    // cast drops fractions, so columns of 100 and 50.5 give "100,50", and no columns give an empty
    // text.
    std::string CurrentWidths() const {
        std::string out;
        for (const auto& h : *m_oList->ColumnHeaders()) {
            out += (out.empty() ? "" : ",") + std::to_string(static_cast<int>(h->Width()));
        }
        return out;
    }
    static intptr_t HookProc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
        auto it = Hooks().find(p_nHwnd);
        if (it == Hooks().end()) {
            return 0;
        }
        // A copy, so the old procedure is still at hand for the call below even if Heard() leads
        // to the entry being erased.
        Hook hook = it->second;
        if (p_nMsg == kx::listview::WM_NOTIFY) {
            hook.pProbe->Heard(p_nLParam);
        }
        return kx::window::CallWindowProc(hook.nOldProc, p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
    }
    void HookList() {
        intptr_t old = kx::window::SetWindowLong(m_oList->hwnd(), kx::window::GWL_WNDPROC,
                                                 reinterpret_cast<intptr_t>(&HookProc));
        // SetWindowLong returns the replaced procedure, and 0 when it fails. Only a success is
        // recorded, so Unhook() never restores a procedure that was not taken.
        if (old != 0) {
            m_nHooked = m_oList->hwnd();
            Hooks()[m_nHooked] = {this, old};
        }
    }
    // May be called repeatedly. The old procedure goes back before the entry is erased, because
    // HookProc answers 0 for a window without an entry and would swallow its messages.
    void Unhook() {
        auto it = Hooks().find(m_nHooked);
        if (m_nHooked != 0 && it != Hooks().end()) {
            kx::window::SetWindowLong(m_nHooked, kx::window::GWL_WNDPROC, it->second.nOldProc);
            Hooks().erase(it);
        }
        m_nHooked = 0;
    }

    std::string m_sListName;
    std::string m_sWidths;
    std::string m_sLife;
    int32_t m_nSeen = 0;
    // Handle of the hooked window, 0 while nothing is hooked. It is kept apart from m_oList so
    // that unhooking need not ask the list.
    int32_t m_nHooked = 0;
    std::shared_ptr<kx::listview::ListView> m_oList;
};

// The probe's page: the name of the list it watches.
class ppProbe : public kx::container::PropertyPage {
public:
    ppProbe() : PropertyPage("ppProbe") {
        SetCaption("Probe");
        SetClientWidth(3000);
        SetClientHeight(1000);
        txtListName = AddControl<kx::forms::TextBox>("txtListName");
        txtListName->OnChange = [this] { SetChanged(kx::vbTrue); };
    }
    std::shared_ptr<kx::forms::TextBox> txtListName;

protected:
    // Shows the first selected control only, and ApplyChanges() writes back to that same one.
    void SelectionChanged() override {
        txtListName->SetText(kx::GetProperty(SelectedControl(0), "ListName").ToString());
    }
    // Goes by member name through Probe::Table(), so the value arrives in SetListName() and is
    // announced as a change.
    void ApplyChanges() override { kx::LetProperty(SelectedControl(0), "ListName", txtListName->Text()); }
};

const kx::TypeLibraryDescription& TypeLib() {
    static const kx::TypeLibraryDescription lib = [] {
        kx::TypeLibraryDescription d;
        d.sName = "KxTestCtl";
        d.sLibid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A01}";
        d.sHelp = "Test controls of the Kolvex run time";
        kx::TypeDescription probe;
        probe.sName = "Probe";
        probe.sClsid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A02}";
        probe.sIid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A03}";
        probe.sHelp = "Watches a list view's header";
        probe.bCreatable = true;
        probe.pMembers = &Probe::Table();
        kx::TypeDescription page;
        page.sName = "ppProbe";
        page.sClsid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A04}";
        page.sHelp = "The probe's property page";
        page.bCreatable = true;
        // Leaves bCreatable unset, unlike the two types above. Library() still has a maker for it,
        // so a refusal to create it has to come from this description.
        kx::TypeDescription hidden;
        hidden.sName = "Hidden";
        hidden.sClsid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A05}";
        hidden.sHelp = "Not creatable by clients";
        d.aTypes = {probe, page, hidden};
        return d;
    }();
    return lib;
}

kx::container::ControlLibrary& Library() {
    // The maker names repeat the sName values of TypeLib(). "Hidden" borrows ppProbe's class since
    // it needs no behaviour of its own.
    static kx::container::ControlLibrary lib(TypeLib(),
                                             {{"Probe", [] { return std::make_shared<Probe>(); }},
                                              {"ppProbe", [] { return std::make_shared<ppProbe>(); }},
                                              {"Hidden", [] { return std::make_shared<ppProbe>(); }}});
    return lib;
}

} // namespace

KX_EXPORT_CONTROL_LIBRARY(Library)
