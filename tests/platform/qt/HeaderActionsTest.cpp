// The header's user actions on the Qt backend, made with real mouse events on the real
// header, give the same notifications as the headless backend's scripted user for the same
// action; the program's own writes reach the header and notify nothing on either.

#include <memory>

#include <gtest/gtest.h>

#include "tests/platform/qt/QtUser.h"
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtConvert.h>

#include <QTreeWidget>

namespace {

using kx::forms::Form;
using kx::listview::EHeaderAction;
using kx::listview::ListView;
using kxqttest::HeaderRecorder;
using kxqttest::Seen;

// A form with a list of three columns of 1440 twips (96 pixels) each, in report view.
struct HostForm {
    // Built by the member initializer, so the constructor body can already size the form and add
    // the list to it.
    std::shared_ptr<Form> form = std::make_shared<Form>("frmHost");
    std::shared_ptr<ListView> lv;
    HostForm() {
        // At 15 twips a pixel the form and list are 400 pixels wide and the three columns take
        // 288. That leaves room to widen a column by 20 pixels without pushing the others out of
        // view.
        form->SetClientWidth(6000);
        form->SetClientHeight(3000);
        lv = form->AddControl<ListView>("ListView1");
        lv->SetWidth(6000);
        lv->SetHeight(3000);
        lv->SetView(kx::listview::lvwReport);
        for (int i = 1; i <= 3; ++i) {
            lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
        }
        lv->ListItems()->Add("a", "Alpha");
    }
};

// The widths and display positions of the headers, in creation order.
std::vector<std::pair<float, int16_t>> HeaderState(const ListView& p_lv) {
    std::vector<std::pair<float, int16_t>> s;
    for (const auto& h : *p_lv.ColumnHeaders()) {
        // The position goes into the pair because the loop does not follow display order: a header
        // dragged to the far left keeps its place in the vector and shows the move only as
        // position 1.
        s.emplace_back(h->Width(), h->Position());
    }
    return s;
}

// The program's writes of every header setting, and a header added.
void WriteEverySetting(ListView& p_lv) {
    auto& headers = *p_lv.ColumnHeaders();
    headers.Item(1)->SetWidth(2000.0f);
    headers.Item(2)->SetWidth(0.0f);
    headers.Item(3)->SetPosition(1);
    headers.Item(1)->SetText("First");
    headers.Item(2)->SetIcon(kx::Variant(int32_t{2}));
    headers.Item(3)->SetAlignment(kx::listview::lvwColumnRight);
    headers.Add(0, "K4", "Column4", 900.0f);
}

// The mouse on the header: the divider right of a section dragged through pixel offsets, and
// a section dragged (past the drag distance) to a point and dropped there.
void DragDividerOf(QHeaderView& p_h, int p_nLogical, const std::vector<int>& p_aOffsets) {
    // The grip point is taken once, before the press, so each offset counts from there and not
    // from the previous move. Offsets 10 and 20 widen a 96 pixel section to 106 and then 116
    // pixels, not 126.
    QPoint at = kxqttest::Divider(p_h, p_nLogical);
    QTest::mousePress(p_h.viewport(), Qt::LeftButton, {}, at);
    for (int dx : p_aOffsets) {
        QTest::mouseMove(p_h.viewport(), at + QPoint(dx, 0));
    }
    // The release repeats the last move's point, so it ends the drag without a further change of
    // width. The offsets must not be empty, since back() needs an element.
    QTest::mouseRelease(p_h.viewport(), Qt::LeftButton, {}, at + QPoint(p_aOffsets.back(), 0));
}
void DragSectionTo(QHeaderView& p_h, int p_nLogical, int p_nX) {
    QPoint at = kxqttest::SectionMiddle(p_h, p_nLogical);
    QTest::mousePress(p_h.viewport(), Qt::LeftButton, {}, at);
    // Qt starts moving a section only once the mouse has gone past the drag distance from the
    // press. This first step of 40 pixels gets the drag going, and the next move carries it to the
    // target.
    QTest::mouseMove(p_h.viewport(), at - QPoint(40, 0));
    // The target is an x coordinate in the header's viewport, unlike the offsets of the divider
    // drag; y stays that of the press.
    QTest::mouseMove(p_h.viewport(), QPoint(p_nX, at.y()));
    QTest::mouseRelease(p_h.viewport(), Qt::LeftButton, {}, QPoint(p_nX, at.y()));
}

// One user action in two forms, scripted and real, held to a single list of expected
// notifications. A new case has to describe the same gesture in both.
struct HeaderCase {
    const char* sName;
    std::function<void(kx::headless::ScriptedUser&, ListView&)> fnHeadless;
    std::function<void(QHeaderView&, ListView&)> fnQt; // real input on the header's viewport
    std::vector<Seen> aExpected;
    // The program's reaction to each notification, as the add-on's keep hidden columns closed.
    std::function<void(const kx::listview::HeaderNotification&, ListView&)> fnReaction = {};
};

const std::vector<HeaderCase>& Cases() {
    using namespace kxqttest;
    // Expected widths are in twips, so 10 pixels more on 1440 gives 1590 and 20 more gives 1740.
    // The headless calls and the expected entries count headers from 1, the Qt helpers count
    // sections from 0: header 2 is section 1. The table is static, so references to its cases stay
    // valid through both runs.
    static const std::vector<HeaderCase> cases{
        {"right click on the second header",
         [](auto& user, ListView& lv) { user.RightClickHeader(lv, 2); },
         [](QHeaderView& h, ListView&) { QTest::mouseClick(h.viewport(), Qt::RightButton, {}, SectionMiddle(h, 1)); },
         {{EHeaderAction::haRightClick, 2, 1440.0f, 2}}},
        {"divider of the second header dragged 10 then 20 pixels wider",
         [](auto& user, ListView& lv) { user.DragDivider(lv, 2, {1590.0f, 1740.0f}); },
         [](QHeaderView& h, ListView&) { DragDividerOf(h, 1, {10, 20}); },
         {{EHeaderAction::haResizing, 2, 1590.0f, 2},
          {EHeaderAction::haResizing, 2, 1740.0f, 2},
          {EHeaderAction::haResized, 2, 1740.0f, 2}}},
        {"third header dragged to the far left",
         [](auto& user, ListView& lv) { user.DragHeader(lv, 3, 1); },
         [](QHeaderView& h, ListView&) { DragSectionTo(h, 2, 5); },
         {{EHeaderAction::haLeftDown, 3, 1440.0f, 3}, {EHeaderAction::haDropped, 3, 1440.0f, 1}}},
        {"first header pressed and let go without a drag",
         [](auto& user, ListView& lv) { user.ClickHeader(lv, 1); },
         [](QHeaderView& h, ListView&) { QTest::mouseClick(h.viewport(), Qt::LeftButton, {}, SectionMiddle(h, 0)); },
         {{EHeaderAction::haLeftDown, 1, 1440.0f, 1}}},
        {"divider dragged while the program keeps the third column closed",
         [](auto& user, ListView& lv) { user.DragDivider(lv, 2, {1590.0f, 1740.0f}); },
         [](QHeaderView& h, ListView&) { DragDividerOf(h, 1, {10, 20}); },
         {{EHeaderAction::haResizing, 2, 1590.0f, 2},
          {EHeaderAction::haResizing, 2, 1740.0f, 2},
          {EHeaderAction::haResized, 2, 1740.0f, 2}},
         [](const kx::listview::HeaderNotification&, ListView& lv) { lv.ColumnHeaders()->Item(3)->SetWidth(0.0f); }},
        {"third header dropped in the middle while the program parks the first at the right",
         [](auto& user, ListView& lv) { user.DragHeader(lv, 3, 2); },
         [](QHeaderView& h, ListView&) { DragSectionTo(h, 2, SectionMiddle(h, 1).x() - 20); },
         {{EHeaderAction::haLeftDown, 3, 1440.0f, 3}, {EHeaderAction::haDropped, 3, 1440.0f, 2}},
         [](const kx::listview::HeaderNotification& p_n, ListView& lv) {
             // The press of the same drag notifies too. Without this test the first header would
             // be parked before the drop, and the drag would run over a changed order.
             if (p_n.eAction == EHeaderAction::haDropped) {
                 lv.ColumnHeaders()->Item(1)->SetPosition(3);
             }
         }},
        {"program writes of every header setting",
         [](auto&, ListView& lv) { WriteEverySetting(lv); },
         [](QHeaderView&, ListView& lv) { WriteEverySetting(lv); },
         {}},
    };
    return cases;
}

struct Outcome {
    std::vector<Seen> aSeen;
    std::vector<std::pair<float, int16_t>> aState;
    // Stays 0 when the Qt run gives up early, which then fails against any case that expects
    // notifications.
    int32_t nHandled = 0;
};

void React(HeaderRecorder& p_rec, const HeaderCase& p_c, ListView& p_lv) {
    // An empty std::function throws when called, so the recorder gets a callback only for a case
    // that has a reaction. The callback holds the case and the list by reference, and both must
    // outlive the recorder.
    if (p_c.fnReaction) {
        p_rec.OnNotification = [&p_c, &p_lv](const kx::listview::HeaderNotification& p_n) { p_c.fnReaction(p_n, p_lv); };
    }
}

Outcome RunHeadless(const HeaderCase& p_c) {
    kx::headless::HeadlessBackend ui;
    // Declared after the backend, so the form and its list are destroyed first. The Qt run keeps
    // the same order.
    HostForm host;
    host.form->Show();
    Outcome o;
    {
        // The recorder lives only in this block: it listens during the user's action and is gone
        // before the state is read and the form unloads. Its notifications are therefore copied
        // out inside the block.
        HeaderRecorder rec(*host.lv);
        React(rec, p_c, *host.lv);
        p_c.fnHeadless(ui.User(), *host.lv);
        o.aSeen = rec.Notifications();
    }
    o.aState = HeaderState(*host.lv);
    o.nHandled = kx::listview::ListViewProbe::NotificationsHandled(*host.lv);
    host.form->Unload();
    EXPECT_NO_THROW(ui.Verify());
    return o;
}

// The header as Qt shows it agrees with the model: sizes, order, texts and count.
void ExpectHeaderShowsModel(const QHeaderView& p_h, const QTreeWidget& p_tree, const ListView& p_lv) {
    const auto& headers = *p_lv.ColumnHeaders();
    // A failed ASSERT leaves only this function, before the loop can ask the header for sections
    // it does not have; the caller carries on.
    ASSERT_EQ(p_h.count(), headers.Count());
    for (const auto& c : headers) {
        // The model counts index and position from 1, Qt counts logical and visual indexes from 0.
        // The logical index stays with the column when it moves, so the third header shown first
        // has logical index 2 and visual index 0.
        int logical = c->Index() - 1;
        EXPECT_EQ(p_h.sectionSize(logical), kx::qt::PixelsFromTwips(c->Width())) << c->Text();
        EXPECT_EQ(p_h.visualIndex(logical) + 1, c->Position()) << c->Text();
        EXPECT_EQ(p_tree.headerItem()->text(logical).toStdString(), c->Text());
    }
}

Outcome RunQt(const HeaderCase& p_c) {
    // Declared before the backend and so destroyed after it: QApplication keeps a reference to the
    // argc it is given.
    int argc = 0;
    kx::qt::QtBackend ui(argc, nullptr);
    HostForm host;
    host.form->Show();
    auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*host.lv));
    EXPECT_TRUE(tree != nullptr && QTest::qWaitForWindowExposed(ui.WindowOf(*host.form)));
    Outcome o;
    // ASSERT cannot be used in a function that returns a value, so the expectation above records
    // the failure and this return keeps the null tree from being used.
    if (tree == nullptr) {
        return o;
    }
    {
        HeaderRecorder rec(*host.lv);
        React(rec, p_c, *host.lv);
        p_c.fnQt(*tree->header(), *host.lv);
        o.aSeen = rec.Notifications();
    }
    // Read before Unload, after which the form's window and the tree in it can no longer be relied
    // on.
    ExpectHeaderShowsModel(*tree->header(), *tree, *host.lv);
    o.aState = HeaderState(*host.lv);
    o.nHandled = kx::listview::ListViewProbe::NotificationsHandled(*host.lv);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
    host.form->Unload();
    return o;
}

TEST(QtHeader, UserActionsNotifyAsOnTheHeadlessBackend) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.sName);
        // The headless run ends and destroys its backend before the Qt one is created, so the two
        // never exist together.
        Outcome headless = RunHeadless(c);
        Outcome qt = RunQt(c);
        EXPECT_EQ(kxqttest::ToString(headless.aSeen), kxqttest::ToString(c.aExpected));
        // The Qt notifications are compared with the headless ones, which the line before holds to
        // the table, so a failure here alone points to a difference between the backends.
        EXPECT_EQ(kxqttest::ToString(qt.aSeen), kxqttest::ToString(headless.aSeen));
        // The table lists no final widths or positions; the two backends only have to agree on
        // them.
        EXPECT_EQ(qt.aState, headless.aState);
        EXPECT_EQ(qt.nHandled, static_cast<int32_t>(c.aExpected.size())); // the list's own procedure saw each
        EXPECT_EQ(headless.nHandled, qt.nHandled);
    }
}

} // namespace
