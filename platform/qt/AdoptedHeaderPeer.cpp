#include <kolvex/qt/internal/AdoptedHeaderPeer.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <kolvex/listview/internal/ListChanges.h>
#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/QtConvert.h>
#include <kolvex/qt/internal/SavedSections.h>

namespace kx::qt {

using listview::EHeaderAction;

namespace {
// What a write of the list left to the header for when it is done: the order and the hides.
constexpr std::string_view kPending = "Pending";
} // namespace

AdoptedHeaderPeer::AdoptedHeaderPeer(QtBackend& p_oBackend, listview::ListView& p_lv, QHeaderView& p_wHeader,
                                     Keys p_oKeys, std::function<void()> p_fnSectionsChanged)
    : ControlPeer(p_oBackend, p_lv, &p_wHeader, Adopted{}), m_lv(p_lv), m_wHeader(p_wHeader),
      m_wAlive(&p_wHeader), m_oKeys(std::move(p_oKeys)), m_fnSectionsChanged(std::move(p_fnSectionsChanged)),
      m_oViewportHook([this](QObject*, QEvent* p_pEvent) { return ViewportEvent(p_pEvent); }),
      m_oHeaderHook([this](QObject*, QEvent* p_pEvent) {
          if (p_pEvent->type() == QEvent::ChildAdded && ModelReplaced()) {
              QueueFollow();
          }
          return false;
      }),
      m_oViewHook([this](QObject*, QEvent* p_pEvent) {
          if (p_pEvent->type() == QEvent::ChildAdded && ModelReplaced()) {
              FollowNewModel();
              return false;
          }
          return ViewEvent(p_pEvent);
      }),
      m_oBridge(p_wHeader, Context()) {
    // A section the program hid before it adopted the header: the width Qt keeps for it, which
    // its showSection gives back (Qt has no getter: read off the header's own saved state),
    // else Qt's default.
    m_aProgramHidden.assign(static_cast<size_t>(std::max(0, m_wHeader.count())), std::nullopt);
    if (m_wHeader.hiddenSectionCount() > 0) {
        const auto saved = SavedSections(m_wHeader, m_wHeader.saveState(), Dpi());
        for (int l = 0; l < m_wHeader.count(); ++l) {
            if (m_wHeader.isSectionHidden(l)) {
                m_aProgramHidden[static_cast<size_t>(l)] =
                    saved ? (*saved)[static_cast<size_t>(l)].fWidth
                          : TwipsFromPixels(m_wHeader.defaultSectionSize(), Dpi());
            }
        }
    }
    m_wHeader.viewport()->installEventFilter(&m_oViewportHook);

    QObject::connect(&m_wHeader, &QHeaderView::sectionPressed, Context(),
                     [this](int p_nLogical) { SectionPressed(p_nLogical); });
    QObject::connect(&m_wHeader, &QHeaderView::sectionResized, Context(), [this](int p_nLogical, int, int p_nSize) {
        if (Applying() || m_bModelChanging || p_nLogical < 0 ||
            p_nLogical >= static_cast<int>(m_aProgramHidden.size()) || p_nLogical >= m_lv.ColumnHeaders()->Count()) {
            return;
        }
        // Only the section whose divider the user holds is the user's resize; what Qt does to
        // the others meanwhile (cascading, stretching) is taken as the program's own.
        if (m_oBridge.UsersResize(p_nLogical)) {
            if (m_oBridge.Resizing()) {
                m_fResizedFrom = m_lv.ColumnHeaders()->Item(p_nLogical + 1)->Width(); // for a cancel
            }
            HeaderAction({EHeaderAction::haResizing, p_nLogical + 1, TwipsFromPixels(UserWidth(p_nSize), Dpi())});
            return;
        }
        // The program's own: Qt's hideSection makes the section 0 wide first, then hides it.
        // A section the list has closed (width 0) is the add-on's, whatever Qt says of it
        // later (a stretch laid out late resizes the hidden sections too).
        auto& hidden = m_aProgramHidden[static_cast<size_t>(p_nLogical)];
        if (p_nSize == 0 || m_wHeader.isSectionHidden(p_nLogical)) {
            if (const float listed = m_lv.ColumnHeaders()->Item(p_nLogical + 1)->Width(); !hidden && listed > 0.0f) {
                hidden = listed;
            }
            return;
        }
        hidden.reset();
        // A fitted width is Qt's, not a width of the layout, and so is a stretched one: Qt
        // never stretches a section below its own width, so only a narrower one is its own
        // (the program's, or Qt's cascading of the user's drag).
        if (m_wHeader.sectionResizeMode(p_nLogical) != QHeaderView::Interactive ||
            (StretchedLast(p_nLogical) &&
             p_nSize >= PixelsFromTwips(m_lv.ColumnHeaders()->Item(p_nLogical + 1)->Width(), Dpi()))) {
            return;
        }
        const float twips = TwipsFromPixels(p_nSize, Dpi());
        Quietly([this, p_nLogical, twips] { m_lv.ColumnHeaders()->Item(p_nLogical + 1)->SetWidth(twips); });
    });
    QObject::connect(&m_wHeader, &QHeaderView::sectionMoved, Context(), [this](int p_nLogical, int, int p_nNewVisual) {
        if (Applying() || m_bModelChanging || p_nLogical < 0 || p_nLogical >= m_lv.ColumnHeaders()->Count() ||
            p_nNewVisual >= m_lv.ColumnHeaders()->Count()) {
            return;
        }
        const auto slot = static_cast<int16_t>(p_nNewVisual + 1);
        if (m_oBridge.UsersDrop()) {
            HeaderAction({EHeaderAction::haDropped, p_nLogical + 1, 0.0f, slot});
            return;
        }
        Quietly([this, p_nLogical, slot] { m_lv.ColumnHeaders()->Item(p_nLogical + 1)->SetPosition(slot); });
    });

    // A model the header is given later is one it makes a selection model for: that child
    // comes before the header's sections are the model's, so the follow waits for the loop.
    m_wHeader.installEventFilter(&m_oHeaderHook);
    QObject::connect(&m_wHeader, &QHeaderView::sectionCountChanged, Context(), [this] {
        if (ModelReplaced()) {
            QueueFollow();
        }
    });
    // The view's setModel sets the header's model first, then makes the view's own selection
    // model: by then the header's sections are the new model's, and the follow comes at once.
    // The same filter takes the context-menu keys typed in the view.
    if (QWidget* view = m_wHeader.parentWidget()) {
        view->installEventFilter(&m_oViewHook);
    }
    WatchModel();
}

void AdoptedHeaderPeer::WatchModel() {
    m_pModel = m_wHeader.model();
    m_pModelWatched = m_pModel;
    m_oModelContext = std::make_unique<QObject>(); // the old model's connections go with it
    QAbstractItemModel* model = m_pModel;
    QObject* context = m_oModelContext.get();
    if (model == nullptr) {
        return;
    }
    // The header then has Qt's empty model: the layout's columns wait as gone ones, and what
    // the user does with the columns ends (whichever model the view had last).
    QObject::connect(model, &QObject::destroyed, context, [this] {
        QueueFollow();
        CancelUser();
    });
    auto changing = [this] { m_bModelChanging = true; };
    QObject::connect(model, &QAbstractItemModel::columnsAboutToBeInserted, context, changing);
    QObject::connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, context, changing);
    QObject::connect(model, &QAbstractItemModel::columnsAboutToBeMoved, context, changing);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, context, changing);
    // The sections' own records shift as the header's sections did.
    QObject::connect(model, &QAbstractItemModel::columnsInserted, context,
                     [this](const QModelIndex& p_oParent, int p_nFirst, int p_nLast) {
                         if (!p_oParent.isValid()) {
                             const auto at = std::min(static_cast<size_t>(p_nFirst), m_aProgramHidden.size());
                             m_aProgramHidden.insert(m_aProgramHidden.begin() + static_cast<std::ptrdiff_t>(at),
                                                     static_cast<size_t>(p_nLast - p_nFirst + 1), std::nullopt);
                         }
                         ModelChanged();
                     });
    QObject::connect(model, &QAbstractItemModel::columnsRemoved, context,
                     [this](const QModelIndex& p_oParent, int p_nFirst, int p_nLast) {
                         const auto first = static_cast<size_t>(p_nFirst);
                         const auto last = static_cast<size_t>(p_nLast) + 1;
                         if (!p_oParent.isValid() && first < last && last <= m_aProgramHidden.size()) {
                             m_aProgramHidden.erase(m_aProgramHidden.begin() + static_cast<std::ptrdiff_t>(first),
                                                    m_aProgramHidden.begin() + static_cast<std::ptrdiff_t>(last));
                         }
                         ModelChanged();
                     });
    QObject::connect(model, &QAbstractItemModel::columnsMoved, context,
                     [this](const QModelIndex& p_oParent, int p_nStart, int p_nEnd, const QModelIndex& p_oTo,
                            int p_nTo) {
                         auto& v = m_aProgramHidden;
                         const auto n = static_cast<int>(v.size());
                         if (!p_oParent.isValid() && !p_oTo.isValid() && p_nEnd < n && p_nTo <= n) {
                             auto at = [&v](int p_n) { return v.begin() + p_n; };
                             if (p_nTo > p_nEnd) {
                                 std::rotate(at(p_nStart), at(p_nEnd + 1), at(p_nTo));
                             } else if (p_nTo < p_nStart) {
                                 std::rotate(at(p_nTo), at(p_nStart), at(p_nEnd + 1));
                             }
                         }
                         ModelChanged();
                     });
    QObject::connect(model, &QAbstractItemModel::modelReset, context, [this] {
        KeepProgramHidden();
        ModelChanged();
    });
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, context,
                     [this](Qt::Orientation p_eOrientation, int, int) {
                         if (p_eOrientation == Qt::Horizontal) {
                             ModelChanged();
                         }
                     });
}

bool AdoptedHeaderPeer::ModelReplaced() const {
    // A model that went leaves the header with none; another may have its address since.
    return m_wHeader.model() != m_pModelWatched || (m_pModelWatched != nullptr && m_pModel.isNull());
}

void AdoptedHeaderPeer::QueueFollow() {
    m_bModelChanging = true; // the sections are the new model's before the list is
    if (!m_bFollowQueued) {
        m_bFollowQueued = true;
        QTimer::singleShot(0, Context(), [this] {
            m_bFollowQueued = false;
            if (ModelReplaced()) {
                FollowNewModel();
            } else {
                m_bModelChanging = false; // followed already, from the view
            }
        });
    }
}

void AdoptedHeaderPeer::FollowNewModel() {
    if (!ModelReplaced()) {
        return;
    }
    const QAbstractItemModel* model = m_wHeader.model();
    if ((model != nullptr ? model->columnCount(m_wHeader.rootIndex()) : 0) != m_wHeader.count()) {
        return; // the header resets later (a model's end); its new count brings the follow
    }
    KeepProgramHidden();
    WatchModel();
    ModelChanged();
}

void AdoptedHeaderPeer::KeepProgramHidden() {
    // Qt keeps the sections' sizes, places and hidden state over a reset or a new model of
    // as many columns. A section the program hid stays its own; one the add-on hid (the list
    // has it 0 wide) is shown, since the column now there may be another: the add-on's
    // layout closes it again by key.
    const bool changing = m_bModelChanging;
    m_bModelChanging = true;
    std::vector<std::optional<float>> kept(static_cast<size_t>(std::max(0, m_wHeader.count())), std::nullopt);
    for (int l = 0; l < m_wHeader.count(); ++l) {
        if (!m_wHeader.isSectionHidden(l)) {
            continue;
        }
        const auto at = static_cast<size_t>(l);
        const auto& headers = *m_lv.ColumnHeaders();
        const float listed = l < headers.Count() ? headers.Item(l + 1)->Width() : 0.0f;
        if (at < m_aProgramHidden.size() && m_aProgramHidden[at]) {
            kept[at] = m_aProgramHidden[at];
        } else if (listed > 0.0f) {
            kept[at] = listed; // hidden while the list had it shown: not by the add-on
        } else {
            m_wHeader.showSection(l);
            if (m_wHeader.sectionSize(l) == 0) {
                // Qt kept it 0 wide (a new model of fewer columns can leave a section so):
                // Qt's default, as for a new column, not a width 0 the list takes for closed.
                m_wHeader.resizeSection(l, m_wHeader.defaultSectionSize());
            }
        }
    }
    m_aProgramHidden = std::move(kept);
    m_bModelChanging = changing;
}

int AdoptedHeaderPeer::Dpi() const {
    return m_wHeader.logicalDpiX();
}

QString AdoptedHeaderPeer::KeyOf(int p_nLogical) const {
    if (m_oKeys.nRole >= 0 && m_wHeader.model() != nullptr) {
        return m_wHeader.model()->headerData(p_nLogical, Qt::Horizontal, m_oKeys.nRole).toString();
    }
    return p_nLogical < m_oKeys.aKeys.size() ? m_oKeys.aKeys[p_nLogical] : QString();
}

void AdoptedHeaderPeer::ReadSections() {
    if (!m_wAlive) {
        return;
    }
    m_aHidePending.clear(); // the list is read anew from what the header shows
    m_bOrderPending = false;
    const int n = m_wHeader.count();
    m_aProgramHidden.resize(static_cast<size_t>(std::max(0, n)), std::nullopt);
    m_nStretchedRead = -1;
    listview::ListView fresh;
    QAbstractItemModel* model = m_wHeader.model();
    const int dpi = Dpi();
    for (int l = 0; l < n; ++l) {
        // A hidden section is closed by the list (width 0) or hidden by the program, for which
        // the list keeps its width.
        const auto& hidden = m_aProgramHidden[static_cast<size_t>(l)];
        const float width = !m_wHeader.isSectionHidden(l) ? TwipsFromPixels(OwnSize(l), dpi) : hidden.value_or(0.0f);
        const QString caption = model != nullptr ? model->headerData(l, Qt::Horizontal).toString() : QString();
        fresh.ColumnHeaders()->Add(0, FromQString(KeyOf(l)), FromQString(caption), width);
    }
    for (int v = 0; v < n; ++v) {
        const int l = m_wHeader.logicalIndex(v);
        if (l >= 0) {
            fresh.ColumnHeaders()->Item(l + 1)->SetPosition(static_cast<int16_t>(v + 1));
        }
        if (StretchedLast(l)) {
            m_nStretchedRead = l;
            m_fStretchedRead = fresh.ColumnHeaders()->Item(l + 1)->Width();
        }
    }
    m_lv.ColumnHeaders()->Assign(*fresh.ColumnHeaders()); // quietly: the header shows them already
}

void AdoptedHeaderPeer::ModelChanged() {
    m_bModelChanging = false;
    Quietly([this] { ReadSections(); });
    if (m_fnSectionsChanged && User(m_fnSectionsChanged)) {
        Apply(kPending);
    }
}

void AdoptedHeaderPeer::Quietly(const std::function<void()>& p_fn) {
    m_bQuiet = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_bQuiet};
    User(p_fn);
}

bool AdoptedHeaderPeer::HeaderAction(const listview::HeaderAction& p_oAction) {
    if (m_wAlive) {
        Backend().UserActsIn(m_wHeader.window()); // the popup and the chooser open over it
    }
    if (m_nActing++ == 0) {
        m_nOpenedBefore = Backend().OpenedCount();
    }
    listview::ListView& lv = m_lv;
    if (!User([&lv, p_oAction] { lv.UserHeaderAction(p_oAction); })) {
        return false; // the peer went meanwhile
    }
    if (m_wAlive) {
        Apply(kPending);
    }
    if (--m_nActing == 0 && m_fnWhenIdle) {
        const std::function<void()> fn = std::move(m_fnWhenIdle);
        m_fnWhenIdle = nullptr;
        fn(); // may end this peer: nothing of it is touched after
        return false;
    }
    return true;
}

void AdoptedHeaderPeer::WhenIdle(std::function<void()> p_fn) {
    if (!Acting()) {
        p_fn();
        return;
    }
    m_fnWhenIdle = std::move(p_fn);
}

void AdoptedHeaderPeer::SectionPressed(int p_nLogical) {
    if (Applying() || m_bModelChanging) {
        return;
    }
    m_oBridge.SectionPressed();
    HeaderAction({EHeaderAction::haLeftDown, p_nLogical < 0 ? 0 : p_nLogical + 1});
}

void AdoptedHeaderPeer::CancelUser() {
    const int section = m_oBridge.ResizedSection();
    m_oBridge.EndDrag(); // the coming release is no end of a drag of the list's
    if (section >= 0 && section < m_lv.ColumnHeaders()->Count()) {
        // The drag ends where it began, as if the user had gone back there and let go.
        HeaderAction({EHeaderAction::haResized, section + 1, m_fResizedFrom});
    }
    if (Acting()) {
        Backend().CancelOpenedSince(m_nOpenedBefore);
    }
}

bool AdoptedHeaderPeer::ViewportEvent(QEvent* p_pEvent) {
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (auto* e = static_cast<QMouseEvent*>(p_pEvent); e->button() == Qt::LeftButton) {
            m_oBridge.Press(*e); // Qt's own divider drag, or a press on a section
            // Qt says sectionPressed of clickable sections only (a QTreeView's are not, unless
            // it sorts), yet moves the others all the same: their drop is the user's too.
            if (m_oBridge.Drag() == HeaderBridge::EDrag::edDown && !m_wHeader.sectionsClickable()) {
                if (const int l = m_wHeader.logicalIndexAt(e->position().toPoint()); l >= 0) {
                    SectionPressed(l);
                }
            }
        }
        break;
    case QEvent::MouseMove:
        m_oBridge.Move(*static_cast<QMouseEvent*>(p_pEvent));
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(p_pEvent)->button() == Qt::LeftButton) {
            const int section = m_oBridge.Release();
            if (section >= 0 && !Applying()) {
                // The section stays the user's until the add-on took the width: the header shows it.
                const int width = UserWidth(m_wHeader.sectionSize(section));
                if (HeaderAction({EHeaderAction::haResized, section + 1, TwipsFromPixels(width, Dpi())})) {
                    m_oBridge.EndDrag();
                }
            } else if (section >= 0) {
                m_oBridge.EndDrag();
            }
        }
        break;
    case QEvent::ContextMenu: {
        if (Applying()) {
            return true;
        }
        const int logical = m_wHeader.logicalIndexAt(static_cast<QContextMenuEvent*>(p_pEvent)->pos());
        QueueRightClick(logical + 1); // -1 beside the sections: column 0
        return true;
    }
    default:
        break;
    }
    return false;
}

bool AdoptedHeaderPeer::ViewEvent(QEvent* p_pEvent) {
    if (p_pEvent->type() != QEvent::KeyPress || Applying() || m_wHeader.isHidden()) {
        return false;
    }
    const auto* e = static_cast<QKeyEvent*>(p_pEvent);
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int16_t code = e->key() == Qt::Key_Menu ? forms::vbKeyApps : e->key() == Qt::Key_F10 ? forms::vbKeyF10 : 0;
    const auto shift = static_cast<int16_t>(mods == Qt::ShiftModifier ? forms::vbShiftMask : mods == 0 ? 0 : -1);
    if (!listview::ListView::IsContextMenuKey(code, shift)) {
        return false;
    }
    // The first section Qt shows: a section the program hid keeps its width in the list.
    int logical = -1;
    for (int v = 0; v < m_wHeader.count() && logical < 0; ++v) {
        if (const int l = m_wHeader.logicalIndex(v); !m_wHeader.isSectionHidden(l)) {
            logical = l;
        }
    }
    const int x = logical >= 0 ? std::max(0, m_wHeader.sectionViewportPosition(logical)) : 0;
    Backend().SetNextPopupAt(m_wHeader.viewport()->mapToGlobal(QPoint(x, m_wHeader.height())));
    QueueRightClick(logical + 1);
    return true;
}

void AdoptedHeaderPeer::QueueRightClick(int p_nColumn) {
    // The menu's loop runs from the event loop, not inside the delivery of the event that
    // asked for it: the program may delete the view, its window with it, while it is open.
    QMetaObject::invokeMethod(
        Context(),
        [this, p_nColumn] {
            if (m_wAlive) {
                HeaderAction({EHeaderAction::haRightClick, p_nColumn});
            }
        },
        Qt::QueuedConnection);
}

void AdoptedHeaderPeer::ApplyOwn(std::string_view p_sSetting) {
    if (!m_wAlive) {
        m_lv.TakeChanges(); // the program deleted the header: nothing to show them on
        return;
    }
    if (p_sSetting == "Refresh" || p_sSetting == kPending) {
        ApplyPending();
        if (p_sSetting == "Refresh") {
            m_wHeader.viewport()->update(); // Qt repaints what its own writes change
        }
        return;
    }
    if (!p_sSetting.empty() && p_sSetting != "ColumnHeaders") {
        return;
    }
    // Only what changed since the last write reaches the header, as on the list's own peer.
    listview::ListChanges changes = m_lv.TakeChanges();
    if (m_bQuiet || m_bModelChanging) {
        // The list took the program's own write: the header shows it already; or the
        // sections are changing under the list, which reads them afresh when they are done.
        return;
    }
    changes.bHeadersAll = changes.bHeadersAll || p_sSetting.empty();
    if (HeaderBridge::WriteSections(*m_lv.ColumnHeaders(), changes,
                                    [this](const auto& p_oHeader) { ApplySection(p_oHeader); })) {
        Pend();
        m_bOrderPending = true;
    }
}

void AdoptedHeaderPeer::ApplySection(const listview::ColumnHeader& p_oHeader) {
    const int l = p_oHeader.Index() - 1;
    if (l >= m_wHeader.count() || l >= static_cast<int>(m_aProgramHidden.size())) {
        return;
    }
    int px = std::max(0, PixelsFromTwips(p_oHeader.Width(), Dpi()));
    const bool interactive = m_wHeader.sectionResizeMode(l) == QHeaderView::Interactive;
    if (auto& hidden = m_aProgramHidden[static_cast<size_t>(l)]) {
        // For when the program shows it (Qt keeps the width a hidden section is given): the
        // list's, which is Qt's own unless a layout gave it another.
        hidden = p_oHeader.Width();
        if (px > 0 && interactive) {
            m_wHeader.resizeSection(l, std::max(px, m_wHeader.minimumSectionSize()));
        }
        return;
    }
    const auto pending = std::find(m_aHidePending.begin(), m_aHidePending.end(), l);
    if (px == 0) {
        if (!m_wHeader.isSectionHidden(l) && pending == m_aHidePending.end()) {
            Pend();
            m_aHidePending.push_back(l);
        }
        return;
    }
    if (pending != m_aHidePending.end()) {
        m_aHidePending.erase(pending);
    }
    if (m_wHeader.isSectionHidden(l)) {
        m_wHeader.showSection(l);
    }
    // A width Qt gives (a stretched or fitted section) is never forced; the stretched last
    // section takes a width of its own, which Qt keeps as the least it stretches to, unless it
    // is the own width the list read from it.
    if (!interactive || l == m_oBridge.ResizedSection() ||
        (l == m_nStretchedRead && p_oHeader.Width() == m_fStretchedRead)) {
        return;
    }
    if (px < m_wHeader.minimumSectionSize()) {
        // The program's minimum holds for a layout's width too; the list takes what shows.
        px = m_wHeader.minimumSectionSize();
        m_bQuiet = true;
        m_lv.ColumnHeaders()->Item(l + 1)->SetWidth(TwipsFromPixels(px, Dpi()));
        m_bQuiet = false;
    }
    m_oBridge.Resize(l, px);
}

void AdoptedHeaderPeer::Pend() {
    if (!m_bOrderPending && m_aHidePending.empty()) {
        QTimer::singleShot(0, Context(), [this] { Apply(kPending); }); // should nobody say the write is done
    }
}

void AdoptedHeaderPeer::ApplyPending() {
    // The hides, then the order once: each hide drops the header's size hint, which a move
    // after it measures again from every shown caption, so all of them go before the first.
    for (const int l : std::exchange(m_aHidePending, {})) {
        if (l < m_wHeader.count() && !m_wHeader.isSectionHidden(l)) {
            m_wHeader.hideSection(l);
        }
    }
    if (std::exchange(m_bOrderPending, false)) {
        ApplyOrder();
    }
}

int AdoptedHeaderPeer::UserWidth(int p_nShown) const {
    if (!StretchedLast(m_oBridge.Grabbed().nSection)) {
        return p_nShown;
    }
    // Qt fills the view with the stretched section whatever the pointer does; the width the
    // user gave it, which Qt keeps as the least it stretches to, is Qt's own reckoning.
    return std::clamp(m_oBridge.DraggedWidth(), m_wHeader.minimumSectionSize(),
                      std::max(m_wHeader.minimumSectionSize(), m_wHeader.maximumSectionSize()));
}

int AdoptedHeaderPeer::OwnSize(int p_nLogical) {
    if (!StretchedLast(p_nLogical)) {
        return m_wHeader.sectionSize(p_nLogical);
    }
    // Qt keeps that width to itself and shows it once the stretch is off: off for this read
    // alone, unheard, the header stretching again as it was.
    const QSignalBlocker unheard(m_wHeader);
    m_wHeader.setStretchLastSection(false);
    const int own = m_wHeader.sectionSize(p_nLogical);
    m_wHeader.setStretchLastSection(true);
    return own;
}

bool AdoptedHeaderPeer::StretchedLast(int p_nLogical) const {
    if (!m_wHeader.stretchLastSection()) {
        return false;
    }
    for (int v = m_wHeader.count() - 1; v >= 0; --v) {
        if (const int l = m_wHeader.logicalIndex(v); !m_wHeader.isSectionHidden(l)) {
            return l == p_nLogical;
        }
    }
    return false;
}

void AdoptedHeaderPeer::ApplyOrder() {
    m_oBridge.ApplyOrder(*m_lv.ColumnHeaders());
}

} // namespace kx::qt
