#include "platform/qt/HeaderAddon.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>

#include "platform/automation/AutomationError.h"
#include "platform/container/ClassLoader.h"
#include "platform/container/PropertyBag.h"
#include "platform/container/UserControl.h"
#include "platform/forms/ErrorReporter.h"
#include "platform/forms/Form.h"
#include "platform/listview/ListView.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/internal/QtConvert.h"
#include "platform/qt/internal/AdoptedHeaderPeer.h"

namespace kx::qt {

namespace {

constexpr const char* kAddonClass = "Kolvex.QzListAddon";
constexpr const char* kAddonName = "QzListAddon1";
constexpr const char* kListName = "lvHeader";

[[noreturn]] void Refuse(const std::string& p_sWhy) {
    RaiseRunTime(rteInvalidCall, "the header add-on " + p_sWhy, "kxqt");
}

// The program's own backend when it made one; else one that the header add-ons share.
std::shared_ptr<QtBackend> SharedBackend(QtBackend*& p_pBackend) {
    if (auto* own = dynamic_cast<QtBackend*>(&forms::CurrentBackend())) {
        p_pBackend = own;
        return nullptr;
    }
    static std::weak_ptr<QtBackend> s_oShared;
    std::shared_ptr<QtBackend> shared = s_oShared.lock();
    if (!shared) {
        static int s_nArgc = 0;
        shared = std::make_shared<QtBackend>(s_nArgc, nullptr);
        s_oShared = shared;
    }
    p_pBackend = shared.get();
    return shared;
}

} // namespace

struct HeaderAddon::State {
    std::shared_ptr<QtBackend> oSharedBackend;
    QtBackend* pBackend = nullptr;
    std::shared_ptr<forms::Form> oForm;
    std::shared_ptr<listview::ListView> oList;
    std::shared_ptr<container::UserControl> oAddon;
    int32_t nKey = 0;
    bool bFreshKey = false;
    QObject oContext; // the watch on the view's end goes with this
};

HeaderAddon::HeaderAddon(QHeaderView* p_wHeader, HeaderAddonOptions p_oOptions) : m(std::make_unique<State>()) {
    if (p_wHeader == nullptr) {
        Refuse("was given no header");
    }
    if (p_wHeader->orientation() != Qt::Horizontal) {
        Refuse("takes a horizontal header, whose sections are columns");
    }
    if (p_wHeader->model() == nullptr) {
        Refuse("takes the header of a view that has its model");
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Refuse("needs the program's QApplication first");
    }
    m->oSharedBackend = SharedBackend(m->pBackend);
    m->nKey = p_oOptions.nLayoutKey;
    m->bFreshKey = p_oOptions.nLayoutKey == 0;

    QWidget* view = p_wHeader->parentWidget();
    std::string formName = p_oOptions.sFormName;
    if (formName.empty()) {
        formName = view != nullptr && !view->objectName().isEmpty() ? FromQString(view->objectName()) : "frmQtView";
    }
    m->oForm = std::make_shared<forms::Form>(formName);
    m->oList = m->oForm->AddControl<listview::ListView>(kListName);
    m->oList->SetView(listview::lvwReport);
    auto peer = std::make_unique<AdoptedHeaderPeer>(
        *m->pBackend, *m->oList, *p_wHeader,
        AdoptedHeaderPeer::Keys{p_oOptions.aKeys, p_oOptions.nKeyRole},
        // Columns came or went: the add-on, reached late-bound as any host reaches it,
        // follows them by key.
        [state = m.get()] {
            if (state->oAddon) {
                CallMethod(state->oAddon, "FollowColumnHeaders");
            }
        });
    peer->ReadSections();
    m->oList->SetPeer(std::move(peer));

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
        bag.WriteProperty("IniFile", p_oOptions.sLayoutFile);
        bag.WriteProperty("ListName", std::string(kListName));
        bag.WriteProperty("FileKey", p_oOptions.nLayoutKey);
        bag.WriteProperty("PathFromReg", Variant::Boolean(p_oOptions.bPathFromReg ? vbTrue : vbFalse));
        for (const auto& [name, on] : {std::pair{"PopupColumnItems", p_oOptions.bPopupColumnItems},
                                       std::pair{"PopupStaysOpen", p_oOptions.bPopupStaysOpen},
                                       std::pair{"PopupSizeItems", p_oOptions.bPopupSizeItems},
                                       std::pair{"ChooserSearch", p_oOptions.bChooserSearch}}) {
            if (on) {
                bag.WriteProperty(name, Variant::Boolean(vbTrue));
            }
        }
        if (!p_oOptions.aAlwaysShown.isEmpty()) {
            bag.WriteProperty("AlwaysShown", FromQString(p_oOptions.aAlwaysShown.join(';')));
        }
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

    // Whichever goes first: the view (its header with it) or this object.
    auto ended = [this] { Close(); };
    QObject::connect(p_wHeader, &QObject::destroyed, &m->oContext, ended);
    if (view != nullptr) {
        QObject::connect(view, &QObject::destroyed, &m->oContext, ended);
    }
}

HeaderAddon::~HeaderAddon() {
    Close();
}

void HeaderAddon::Close() {
    if (!m->oForm) {
        return;
    }
    const std::shared_ptr<forms::Form> form = std::move(m->oForm);
    const std::shared_ptr<container::UserControl> addon = std::move(m->oAddon);
    m->oList.reset();
    if (m->bFreshKey) {
        // The container learns a fresh key as it stores the control: the add-on saves, then
        // hands over its properties.
        try {
            container::PropertyBag bag;
            addon->RaiseWriteProperties(bag);
            m->nKey = bag.ReadProperty("FileKey", m->nKey).ToLong();
        } catch (...) {
            forms::ReportCurrentError(std::string(kAddonName) + " on " + form->Name());
        }
    }
    form->Unload(); // Terminate saves; a failure there goes to the error reporter
    if (m->bFreshKey && OnLayoutKey) {
        OnLayoutKey(m->nKey);
    }
}

bool HeaderAddon::IsAttached() const {
    return m->oForm != nullptr;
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
