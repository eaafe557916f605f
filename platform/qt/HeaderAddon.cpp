#include <kolvex/qt/HeaderAddon.h>

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/PropertyBag.h>
#include <kolvex/container/UserControl.h>
#include <kolvex/forms/ErrorReporter.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/AdoptedHeaderPeer.h>
#include <kolvex/qt/internal/EventHook.h>
#include <kolvex/qt/internal/QtConvert.h>
#include <kolvex/qt/internal/SavedSections.h>

namespace kx::qt {

namespace {

constexpr const char* kAddonClass = "Kolvex.QzListAddon";
constexpr const char* kAddonName = "QzListAddon1";
constexpr const char* kListName = "lvHeader";
// On a header while an add-on has it: a second one would answer the same clicks and save
// what the other did not see.
constexpr const char* kAdoptedMark = "kxHeaderAddon";

[[noreturn]] void Refuse(const std::string& p_sWhy) {
    RaiseRunTime(rteInvalidCall, "the header add-on " + p_sWhy, "kxqt");
}

// The program's own backend when it made one; else one that the header add-ons share.
std::shared_ptr<QtBackend> SharedBackend(QtBackend*& p_oBackend) {
    if (auto* own = dynamic_cast<QtBackend*>(&forms::CurrentBackend())) {
        p_oBackend = own;
        return nullptr;
    }
    static std::weak_ptr<QtBackend> s_oShared;
    std::shared_ptr<QtBackend> shared = s_oShared.lock();
    if (!shared) {
        static int s_nArgc = 0;
        shared = std::make_shared<QtBackend>(s_nArgc, nullptr);
        s_oShared = shared;
    }
    p_oBackend = shared.get();
    return shared;
}

// The add-on's properties as a stored form would hold them.
void WriteStoredProperties(container::PropertyBag& p_oBag, const HeaderAddonOptions& p_oOptions) {
    p_oBag.WriteProperty("IniFile", p_oOptions.sLayoutFile);
    p_oBag.WriteProperty("ListName", std::string(kListName));
    p_oBag.WriteProperty("FileKey", p_oOptions.nLayoutKey);
    p_oBag.WriteProperty("PathFromReg", Variant::Boolean(ToVBool(p_oOptions.bPathFromReg)));
    for (const auto& [name, on] : {std::pair{"PopupColumnItems", p_oOptions.bPopupColumnItems},
                                   std::pair{"PopupStaysOpen", p_oOptions.bPopupStaysOpen},
                                   std::pair{"PopupSizeItems", p_oOptions.bPopupSizeItems},
                                   std::pair{"ChooserSearch", p_oOptions.bChooserSearch}}) {
        if (on) {
            p_oBag.WriteProperty(name, Variant::Boolean(vbTrue));
        }
    }
    if (!p_oOptions.aAlwaysShown.isEmpty()) {
        p_oBag.WriteProperty("AlwaysShown", FromQString(p_oOptions.aAlwaysShown.join(';')));
    }
}

} // namespace

struct HeaderAddon::State {
    std::shared_ptr<QtBackend> oSharedBackend;
    QtBackend* pBackend = nullptr;
    std::shared_ptr<forms::Form> oForm;
    std::shared_ptr<listview::ListView> oList;
    std::shared_ptr<container::UserControl> oAddon;
    int32_t nKey = 0;
    HeaderAddon* pOwner = nullptr; // none once the object went
    bool bFreshKey = false;
    bool bEnding = false;          // the end waits for the user's action to return
    QPointer<QObject> pMarked;     // the header, marked as adopted until the unload (its end too)
    QObject oContext;              // the watch on the view's end goes with this
    std::unique_ptr<EventHook> oHeaderHook;

    AdoptedHeaderPeer* Peer() const { return oList ? dynamic_cast<AdoptedHeaderPeer*>(oList->GetPeer()) : nullptr; }
    // The add-on ends (saving) now, or once the user's action on the header has returned.
    static void End(const std::shared_ptr<State>& p_oState);
    void Unload();
};

void HeaderAddon::State::End(const std::shared_ptr<State>& p_oState) {
    State& s = *p_oState;
    if (!s.oForm || s.bEnding) {
        return;
    }
    AdoptedHeaderPeer* peer = s.Peer();
    if (peer == nullptr) {
        s.Unload();
        return;
    }
    peer->CancelUser();
    s.bEnding = true;
    // The user's action holds the add-on, its list and the backend below on the stack.
    peer->WhenIdle([keep = p_oState] { keep->Unload(); });
}

HeaderAddon::HeaderAddon(QHeaderView* p_wHeader, HeaderAddonOptions p_oOptions) : m(std::make_shared<State>()) {
    RefuseUnfit(p_wHeader);
    QWidget* view = p_wHeader->parentWidget();
    TakeBackend(p_oOptions);
    AdoptHeader(*p_wHeader, view, p_oOptions);
    LoadAddon(p_oOptions);
    if (!p_oOptions.aHeaderState.isEmpty()) {
        TakeHeaderState(*p_wHeader, p_oOptions.aHeaderState);
    }
    EndWithTheView(*p_wHeader, view);
    p_wHeader->setProperty(kAdoptedMark, true);
    m->pMarked = p_wHeader;
}

void HeaderAddon::RefuseUnfit(const QHeaderView* p_wHeader) {
    if (p_wHeader == nullptr) {
        Refuse("was given no header");
    }
    if (p_wHeader->orientation() != Qt::Horizontal) {
        Refuse("takes a horizontal header, whose sections are columns");
    }
    if (p_wHeader->model() == nullptr) {
        Refuse("takes the header of a view that has its model");
    }
    if (p_wHeader->property(kAdoptedMark).toBool()) {
        Refuse("is on this header already: close that one first");
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Refuse("needs the program's QApplication first");
    }
}

void HeaderAddon::TakeBackend(const HeaderAddonOptions& p_oOptions) {
    m->oSharedBackend = SharedBackend(m->pBackend);
    m->pOwner = this;
    m->nKey = p_oOptions.nLayoutKey;
    m->bFreshKey = p_oOptions.nLayoutKey == 0;
}

void HeaderAddon::AdoptHeader(QHeaderView& p_wHeader, const QWidget* p_wView,
                              const HeaderAddonOptions& p_oOptions) {
    std::string formName = p_oOptions.sFormName;
    if (formName.empty()) {
        formName = p_wView != nullptr && !p_wView->objectName().isEmpty() ? FromQString(p_wView->objectName())
                                                                          : "frmQtView";
    }
    m->oForm = std::make_shared<forms::Form>(formName);
    m->oList = m->oForm->AddControl<listview::ListView>(kListName);
    m->oList->SetView(listview::lvwReport);
    auto peer = std::make_unique<AdoptedHeaderPeer>(
        *m->pBackend, *m->oList, p_wHeader, AdoptedHeaderPeer::Keys{p_oOptions.aKeys, p_oOptions.nKeyRole},
        // Columns came or went: the add-on, reached late-bound as any host reaches it,
        // follows them by key.
        [state = m.get()] {
            if (state->oAddon) {
                CallMethod(state->oAddon, "FollowColumnHeaders");
            }
        });
    peer->ReadSections();
    m->oList->SetPeer(std::move(peer));
}

void HeaderAddon::LoadAddon(const HeaderAddonOptions& p_oOptions) {
    // As a stored form creates and loads a user control: by class name, then Initialize and
    // ReadProperties with what the form would store.
    container::ClassLoader loader;
    std::shared_ptr<forms::Control> made = loader.Resolve(kAddonClass)();
    auto addon = std::dynamic_pointer_cast<container::UserControl>(made);
    if (!addon) {
        Refuse(std::string("found no user control of the class ") + kAddonClass);
    }
    addon->SetClassName(kAddonClass);
    m->oForm->Place(addon, kAddonName);
    addon->SetAmbientUserMode(true);
    m->oAddon = addon;
    try {
        addon->RaiseInitialize();
        container::PropertyBag bag;
        WriteStoredProperties(bag, p_oOptions);
        addon->RaiseReadProperties(bag);
        addon->ClearDirty();
        for (const auto& [name, text] : {std::pair{"PopupCaption", &p_oOptions.sPopupCaption},
                                         std::pair{"PopupOkButton", &p_oOptions.sPopupOkButton},
                                         std::pair{"PopupCancelButton", &p_oOptions.sPopupCancelButton}}) {
            if (!text->empty()) {
                LetProperty(addon, name, *text);
            }
        }
        m->oForm->Load();
    } catch (...) {
        // The header goes back to the program; the add-on ends with its form, as it would
        // with a stored form that failed to load.
        m->oList->SetPeer(nullptr);
        m->oAddon.reset();
        m->oList.reset();
        m->oForm.reset();
        throw;
    }
}

void HeaderAddon::EndWithTheView(QHeaderView& p_wHeader, QWidget* p_wView) {
    // Whichever goes first: the view (its header with it) or this object.
    auto ended = [state = std::weak_ptr<State>(m)] {
        if (auto s = state.lock()) {
            State::End(s);
        }
    };
    QObject::connect(&p_wHeader, &QObject::destroyed, &m->oContext, ended);
    if (p_wView != nullptr) {
        QObject::connect(p_wView, &QObject::destroyed, &m->oContext, ended);
    }
    // A header the program takes out of its view (to give the view another) is no longer
    // the view's: the add-on goes as with the view's end.
    m->oHeaderHook = std::make_unique<EventHook>(
        [state = std::weak_ptr<State>(m), header = QPointer<QHeaderView>(&p_wHeader),
         owner = QPointer<QWidget>(p_wView)](QObject*, QEvent* p_pEvent) {
            if (auto s = state.lock(); s && p_pEvent->type() == QEvent::ParentChange) {
                QTimer::singleShot(0, &s->oContext, [state, header, owner] {
                    if (auto s = state.lock(); s && header && header->parentWidget() != owner) {
                        State::End(s);
                    }
                });
            }
            return false;
        });
    p_wHeader.installEventFilter(m->oHeaderHook.get());
}

void HeaderAddon::TakeHeaderState(const QHeaderView& p_wHeader, const QByteArray& p_aState) {
    const std::string where = std::string(kAddonName) + " on " + m->oForm->Name();
    try {
        if (CallMethod(m->oAddon, "HasStoredLayout").ToBool() != vbFalse) {
            return; // the user's layout of the file wins over the program's old one
        }
        const auto sections = SavedSections(p_wHeader, p_aState, p_wHeader.logicalDpiX());
        if (!sections) {
            forms::ReportError(
                where, AutomationError(rteInvalidPropertyValue, "kxqt",
                                       "The saved header state (" + std::to_string(p_aState.size()) +
                                           " bytes) could not be restored; the columns start as the program "
                                           "sets them up."));
            return;
        }
        // The add-on's model, built from the list at the load, takes the user's columns and
        // is applied as the model's own changes are.
        const ObjectRef columns = GetProperty(m->oAddon, "Columns").ToObject();
        const int32_t count = GetProperty(columns, "Count").ToLong();
        for (int32_t i = 1; i <= count; ++i) {
            const ObjectRef col = CallMethod(columns, "Item", {i}).ToObject();
            const int32_t index = GetProperty(col, "Index").ToLong();
            if (index < 1 || index > static_cast<int32_t>(sections->size())) {
                continue;
            }
            const SavedSection& s = (*sections)[static_cast<size_t>(index - 1)];
            LetProperty(col, "Width", RoundToLong(s.fWidth));
            LetProperty(col, "Visible", Variant::Boolean(ToVBool(!s.bHidden)));
            LetProperty(col, "Position", s.bHidden ? 1 : s.nPlace);
        }
        CallMethod(m->oAddon, "FollowColumnHeaders");
    } catch (...) {
        forms::ReportCurrentError(where); // the add-on stays, with the program's columns
    }
}

HeaderAddon::~HeaderAddon() {
    Close();
    m->pOwner = nullptr; // an end that waits calls nothing of this object's
}

void HeaderAddon::Close() {
    State::End(m);
}

void HeaderAddon::State::Unload() {
    if (!oForm) {
        return;
    }
    if (pMarked) {
        pMarked->setProperty(kAdoptedMark, QVariant());
    }
    const std::shared_ptr<forms::Form> form = std::move(oForm);
    const std::shared_ptr<container::UserControl> addon = std::move(oAddon);
    oList.reset();
    if (bFreshKey) {
        // The container learns a fresh key as it stores the control: the add-on saves, then
        // hands over its properties.
        try {
            container::PropertyBag bag;
            addon->RaiseWriteProperties(bag);
            nKey = bag.ReadProperty("FileKey", nKey).ToLong();
        } catch (...) {
            forms::ReportCurrentError(std::string(kAddonName) + " on " + form->Name());
        }
    }
    form->Unload(); // Terminate saves; a failure there goes to the error reporter
    if (bFreshKey && pOwner != nullptr && pOwner->OnLayoutKey) {
        pOwner->OnLayoutKey(nKey);
    }
}

bool HeaderAddon::IsAttached() const {
    return m->oForm != nullptr && !m->bEnding;
}

int32_t HeaderAddon::LayoutKey() const {
    return m->nKey;
}

ObjectRef HeaderAddon::Addon() const {
    return m->oAddon;
}

std::shared_ptr<listview::ListView> HeaderAddon::List() const {
    return m->oList;
}

} // namespace kx::qt
