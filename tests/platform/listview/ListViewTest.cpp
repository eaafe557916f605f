/*
 * Exercises the ListView through its headers, its rows, simulated user actions and late-bound
 * access by member name. The header tests keep two numberings apart: Index, which identifies a
 * header, and Position, its slot on screen. The HookedList tests put their own procedure in front
 * of the list's window procedure, so a user action changes the header, then passes the hook, then
 * reaches the list, and a shared log shows what held at the hook's turn. Refused calls are checked
 * by their error numbers through ErrorOf.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Enumerator.h>
#include <kolvex/automation/Object.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/window/Window.h>

#include "tests/support/ErrorOf.h"

using kx::listview::EHeaderAction;
using kx::listview::HeaderAction;
using kx::listview::ListView;
using kxtest::ErrorOf;

namespace {

// Passing 0 as the index appends, so header i gets the key "K" plus i and starts out with both
// Index and Position equal to i.
std::shared_ptr<ListView> ListWith(int p_nColumns) {
    auto lv = std::make_shared<ListView>();
    for (int i = 1; i <= p_nColumns; ++i) {
        lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
    }
    return lv;
}

// Header numbers from left to right.
std::vector<int32_t> DisplayOrder(const ListView& p_lv) {
    std::vector<int32_t> order;
    for (const auto& h : p_lv.ColumnHeaders()->InDisplayOrder()) {
        order.push_back(h->Index());
    }
    return order;
}

} // namespace

TEST(ColumnHeaders, NumberedFromOneInCreationOrder) {
    auto lv = ListWith(3);
    EXPECT_EQ(lv->ColumnHeaders()->Count(), 3);
    int32_t expected = 1;
    for (const auto& h : *lv->ColumnHeaders()) {
        EXPECT_EQ(h->Index(), expected);
        EXPECT_EQ(h->Position(), expected);
        ++expected;
    }
    // 0 and Count + 1 are the nearest numbers outside the valid range of 1 to 3.
    EXPECT_EQ(ErrorOf([&] { lv->ColumnHeaders()->Item(0); }), kx::rteSubscript);
    EXPECT_EQ(ErrorOf([&] { lv->ColumnHeaders()->Item(4); }), kx::rteSubscript);
}

TEST(ColumnHeaders, EnumerationKeepsCreationOrderWhateverTheDisplayOrder) {
    auto lv = ListWith(4);
    // From 1 2 3 4, moving header 4 to slot 1 gives 4 1 2 3, and moving header 2 to slot 4 then
    // gives 4 1 3 2. The display order now differs from the creation order, without which the
    // enumeration check below would prove nothing.
    lv->ColumnHeaders()->Item(4)->SetPosition(1);
    lv->ColumnHeaders()->Item(2)->SetPosition(4);
    ASSERT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{4, 1, 3, 2}));
    kx::ObjectRef headers = kx::GetProperty(lv, "ColumnHeaders").ToObject();
    auto en = kx::CallMethod(headers, "NewEnum").ToObjectOf<kx::Enumerator>();
    ASSERT_NE(en, nullptr);
    std::vector<std::string> keys;
    // Next returns a value that tests false once the headers run out, which ends the loop.
    while (auto h = en->Next()) {
        keys.push_back(kx::GetProperty(h->ToObject(), "Key").ToString());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"K1", "K2", "K3", "K4"}));
    // By number it is the header with that Index, not the one in that display slot.
    EXPECT_EQ(kx::GetProperty(kx::CallMethod(headers, "Item", {int32_t{1}}).ToObject(), "Key").ToString(),
              "K1");
    EXPECT_EQ(kx::GetProperty(kx::CallMethod(headers, "Item", {int32_t{4}}).ToObject(), "Position").ToLong(),
              1);
}

TEST(ColumnHeaders, WritingPositionMovesTheHeaderAndShiftsTheOthers) {
    // nPosition is the slot the header has after the move, not the gap it is dropped into. For {2,
    // 4}, taking header 2 out leaves 1 3 4 5, and putting it back as the fourth gives 1 3 4 2 5.
    struct Case {
        int32_t nHeader;
        int16_t nPosition;
        std::vector<int32_t> aOrder;
    };
    const Case cases[] = {
        {5, 1, {5, 1, 2, 3, 4}}, // 1 puts it in front of all others
        {1, 5, {2, 3, 4, 5, 1}}, {2, 4, {1, 3, 4, 2, 5}}, {4, 2, {1, 4, 2, 3, 5}}, {3, 3, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        auto lv = ListWith(5);
        lv->ColumnHeaders()->Item(c.nHeader)->SetPosition(c.nPosition);
        EXPECT_EQ(DisplayOrder(*lv), c.aOrder) << "header " << c.nHeader << " to " << c.nPosition;
        EXPECT_EQ(lv->ColumnHeaders()->Item(c.nHeader)->Position(), c.nPosition);
        // Moving a header must not renumber it: Index stays the number by which Item finds it.
        EXPECT_EQ(lv->ColumnHeaders()->Item(c.nHeader)->Index(), c.nHeader);
    }
}

TEST(ColumnHeaders, ParkingHiddenColumnsLeavesTheLastParkedLeftmost) {
    auto lv = ListWith(5);
    // Each hidden column goes to slot 1 and pushes the earlier ones right: parking 2 gives 2 1 3 4
    // 5, then parking 4 gives 4 2 1 3 5. Code that parks several columns this way finds them in
    // reverse order.
    for (int32_t hidden : {2, 4}) {
        lv->ColumnHeaders()->Item(hidden)->SetWidth(0.0f);
        lv->ColumnHeaders()->Item(hidden)->SetPosition(1);
    }
    EXPECT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{4, 2, 1, 3, 5}));
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Width(), 0.0f);
}

TEST(ColumnHeaders, ZeroWidthKeepsTheColumnsPlace) {
    auto lv = ListWith(3);
    // A width of 0 is a valid value that hides the column without removing it: it still counts and
    // still holds its slot. Only a negative width is refused.
    lv->ColumnHeaders()->Item(2)->SetWidth(0.0f);
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Position(), 2);
    EXPECT_EQ(lv->ColumnHeaders()->Count(), 3);
    EXPECT_EQ(ErrorOf([&] { lv->ColumnHeaders()->Item(2)->SetWidth(-1.0f); }), kx::rteInvalidPropertyValue);
}

TEST(ColumnHeaders, PositionOutsideOneToNIsInvalid) {
    auto lv = ListWith(3);
    // The values lie just below, just above and well outside the range 1 to 3. The check after the
    // loop makes sure that a refused write has not moved anything.
    for (int16_t p : {0, 4, -1}) {
        EXPECT_EQ(ErrorOf([&] { lv->ColumnHeaders()->Item(1)->SetPosition(p); }),
                  kx::rteInvalidPropertyValue);
    }
    EXPECT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{1, 2, 3}));
}

TEST(ColumnHeaders, AddAtAnIndexRenumbersTheLaterHeaders) {
    auto lv = ListWith(2);
    // An index of 1 inserts in front, so the old header 1, with key K1, becomes number 2 and the
    // old header 2 becomes number 3.
    auto h = lv->ColumnHeaders()->Add(1, "New", "New", 100.0f, kx::listview::lvwColumnRight);
    EXPECT_EQ(h->Index(), 1);
    EXPECT_EQ(h->Position(), 1);
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Key(), "K1");
    EXPECT_EQ(lv->ColumnHeaders()->Item(3)->Index(), 3);
    // There are three headers by now, so 4 would be the next number and 5 would leave a gap.
    EXPECT_EQ(ErrorOf([&] { lv->ColumnHeaders()->Add(5); }), 35600);
}

TEST(ColumnHeaders, IconAndAlignmentReadBackAsWritten) {
    auto lv = ListWith(1);
    auto h = lv->ColumnHeaders()->Item(1);
    h->SetIcon(kx::Variant("sort"));
    h->SetAlignment(kx::listview::lvwColumnCenter);
    EXPECT_EQ(h->Icon().ToString(), "sort");
    EXPECT_EQ(h->Alignment(), kx::listview::lvwColumnCenter);
    EXPECT_EQ(ErrorOf([&] { h->SetAlignment(3); }), kx::rteInvalidPropertyValue);
}

// A hook installed directly on the list's window, recording what it sees before passing on.
namespace {
// The starting values are ones a real notification would not leave: a width of -1, a position of 0
// and a handled count of -1. A test can so tell "the hook never ran" from "the hook saw zero".
struct HookLog {
    intptr_t nOldProc = 0;
    ListView* pList = nullptr;
    std::vector<std::string> aSeen;
    float fWidthSeen = -1.0f;
    int16_t nPositionSeen = 0;
    int32_t nHandledBefore = -1;
    intptr_t nLParamSeen = 0;
};
// A window procedure is a plain function with no room for a context argument, so the hook reaches
// the current test's log through this pointer. It is set only between SetUp and TearDown.
HookLog* g_pLog = nullptr;

intptr_t HookProc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    if (p_nMsg == kx::listview::WM_NOTIFY) {
        g_pLog->nLParamSeen = p_nLParam;
        auto kind = kx::listview::HeaderNotificationKind(p_nLParam);
        // An lParam that belongs to no record being delivered yields no kind and is logged as
        // "unknown", so the entry still counts in aSeen.
        g_pLog->aSeen.push_back(kind ? std::to_string(static_cast<int>(*kind)) : "unknown");
        const auto* rec = kx::listview::FindHeaderNotification(p_nLParam);
        // Column 0 means the action took place beside the headers; Item(0) would raise a subscript
        // error inside the window procedure.
        if (rec != nullptr && rec->nColumn != 0) {
            g_pLog->fWidthSeen = g_pLog->pList->ColumnHeaders()->Item(rec->nColumn)->Width();
            g_pLog->nPositionSeen = g_pLog->pList->ColumnHeaders()->Item(rec->nColumn)->Position();
        }
        // Read before the message is passed on, so the count does not yet include this
        // notification.
        g_pLog->nHandledBefore = kx::listview::ListViewProbe::NotificationsHandled(*g_pLog->pList);
    }
    // Every message goes on to the old procedure, the logged ones too; if the hook kept them, the
    // list would not handle its own notifications.
    return kx::window::CallWindowProc(g_pLog->nOldProc, p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

// Gives each test a list of three headers with HookProc in front of the list's own window
// procedure. The log belongs to the fixture, so it starts out empty for each test.
class HookedList : public ::testing::Test {
protected:
    void SetUp() override {
        m_lv = ListWith(3);
        m_log.pList = m_lv.get();
        // Must be set before the hook is installed, because HookProc uses the pointer for whatever
        // message comes first.
        g_pLog = &m_log;
        m_log.nOldProc = kx::window::SetWindowLong(m_lv->hwnd(), kx::window::GWL_WNDPROC,
                                                   reinterpret_cast<intptr_t>(&HookProc));
        ASSERT_NE(m_log.nOldProc, 0);
    }
    void TearDown() override {
        // The old procedure goes back first: while HookProc is still installed, a message would
        // make it read g_pLog, which the next step clears.
        kx::window::SetWindowLong(m_lv->hwnd(), kx::window::GWL_WNDPROC, m_log.nOldProc);
        g_pLog = nullptr;
    }
    std::shared_ptr<ListView> m_lv;
    HookLog m_log;
};
} // namespace

TEST_F(HookedList, NotificationReachesTheHookBeforeTheListsOwnProcedure) {
    // The braces hold the kind, the column, the width and the new position, in that order; parts
    // left out do not matter for that kind.
    m_lv->UserHeaderAction({EHeaderAction::haRightClick, 2});
    ASSERT_EQ(m_log.aSeen.size(), 1u);
    EXPECT_EQ(m_log.aSeen[0], std::to_string(static_cast<int>(EHeaderAction::haRightClick)));
    EXPECT_EQ(m_log.nHandledBefore, 0); // the list had not handled it yet
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_lv), 1);
    EXPECT_EQ(kx::listview::ListViewProbe::LastNotification(*m_lv), EHeaderAction::haRightClick);
}

TEST_F(HookedList, HeadersChangeBeforeTheNotificationIsSent) {
    // The hook reads the width from the header itself, not from the record, so 2000 in the log
    // proves that the header was changed before the message went out.
    m_lv->UserHeaderAction({EHeaderAction::haResizing, 1, 2000.0f});
    EXPECT_EQ(m_log.fWidthSeen, 2000.0f);
    // Header 3 dropped on slot 1 turns 1 2 3 into 3 1 2. The width of 0 only fills the place
    // before the position, since a drop does not resize.
    m_lv->UserHeaderAction({EHeaderAction::haDropped, 3, 0.0f, 1});
    EXPECT_EQ(m_log.nPositionSeen, 1);
    EXPECT_EQ(DisplayOrder(*m_lv), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_lv), 2);
}

TEST_F(HookedList, EachUserActionNotifiesWithItsOwnKind) {
    const EHeaderAction all[] = {EHeaderAction::haLeftDown, EHeaderAction::haResizing,
                                 EHeaderAction::haResized, EHeaderAction::haDropped,
                                 EHeaderAction::haRightClick};
    for (EHeaderAction a : all) {
        // The same column, width and position are valid for all five kinds, so none is dropped as
        // impossible and the log must match the array in order.
        m_lv->UserHeaderAction({a, 2, 1000.0f, 1});
    }
    ASSERT_EQ(m_log.aSeen.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_log.aSeen[i], std::to_string(static_cast<int>(all[i])));
    }
}

TEST_F(HookedList, TheProgramsOwnWritesNeverNotify) {
    auto h = m_lv->ColumnHeaders()->Item(2);
    // These are the same properties that a user's resize or drop changes, yet only
    // UserHeaderAction sends a notification. Otherwise a handler that writes to a header would
    // call itself again.
    h->SetWidth(0.0f);
    h->SetPosition(1);
    h->SetText("Other");
    m_lv->ColumnHeaders()->Add(0, "K4", "Column4");
    m_lv->Refresh();
    EXPECT_TRUE(m_log.aSeen.empty());
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_lv), 0);
}

TEST_F(HookedList, ActionsNoRealHeaderCanMakeAreIgnored) {
    // With three headers, column 7 does not exist, -5 is no width and 9 is no slot. Each action
    // has just one bad value, so each check is tried by itself.
    m_lv->UserHeaderAction({EHeaderAction::haResizing, 7, 100.0f});
    m_lv->UserHeaderAction({EHeaderAction::haResized, 1, -5.0f});
    m_lv->UserHeaderAction({EHeaderAction::haDropped, 1, 0.0f, 9});
    EXPECT_TRUE(m_log.aSeen.empty());
    // Column 0 is no header either, but it is a real place to click, so it still notifies.
    m_lv->UserHeaderAction({EHeaderAction::haRightClick, 0}); // beside the headers
    EXPECT_EQ(m_log.aSeen.size(), 1u);
}

TEST(HeaderNotification, UnknownLParamsAreNotRecords) {
    EXPECT_EQ(kx::listview::FindHeaderNotification(0), nullptr);
    EXPECT_EQ(kx::listview::FindHeaderNotification(0x0012FD60), nullptr);
    kx::listview::HeaderNotification rec;
    // The address belongs to a genuine record object, which shows that the lookup goes by what is
    // being delivered and not by what lies at the address.
    intptr_t address = reinterpret_cast<intptr_t>(&rec);
    EXPECT_FALSE(kx::listview::HeaderNotificationKind(address).has_value()); // not being delivered
}

TEST_F(HookedList, ARecordIsOneOnlyWhileItIsDelivered) {
    m_lv->UserHeaderAction({EHeaderAction::haResized, 2, 900.0f});
    ASSERT_EQ(m_log.aSeen, (std::vector<std::string>{std::to_string(static_cast<int>(EHeaderAction::haResized))}));
    EXPECT_EQ(m_log.fWidthSeen, 900.0f); // read through the record while it was delivered
    // The hook kept the lParam as a mere number. Delivery has ended by the time UserHeaderAction
    // returns, so the same number must no longer lead to a record, and code must not keep it for
    // later use.
    ASSERT_NE(m_log.nLParamSeen, 0);
    EXPECT_EQ(kx::listview::FindHeaderNotification(m_log.nLParamSeen), nullptr);
    EXPECT_FALSE(kx::listview::HeaderNotificationKind(m_log.nLParamSeen).has_value());
}

TEST(HeaderNotification, AForgedMessageIsIgnoredByTheListsProcedure) {
    auto lv = ListWith(2);
    kx::listview::HeaderNotification rec;
    // SendMessage brings the message straight to the list's procedure without UserHeaderAction, so
    // no record is registered as being delivered and the handled count stays at 0.
    kx::window::SendMessage(lv->hwnd(), kx::listview::WM_NOTIFY, 0, reinterpret_cast<intptr_t>(&rec));
    kx::window::SendMessage(lv->hwnd(), kx::listview::WM_NOTIFY, 0, 0x0012FB00);
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), 0);
}

TEST(ListItems, KeysAreUnique) {
    ListView lv;
    lv.ListItems()->Add("~1", "A");
    // An empty key means "no key" and is exempt from uniqueness, so two such rows can stand side
    // by side.
    lv.ListItems()->Add("", "no key");
    lv.ListItems()->Add("", "no key either");
    EXPECT_EQ(ErrorOf([&] { lv.ListItems()->Add("~1", "B"); }), kx::rteKeyNotUnique);
    // Pins the number behind the constant, for code that compares against 35602 directly.
    EXPECT_EQ(ErrorOf([&] { lv.ListItems()->Add("~1", "B"); }), 35602);
    auto b = lv.ListItems()->Add("~2", "B");
    EXPECT_EQ(ErrorOf([&] { b->SetKey("~1"); }), kx::rteKeyNotUnique);
    // A refused SetKey leaves the old key in place.
    EXPECT_EQ(b->Key(), "~2");
    // The swap of keys the field chooser does: through a key no other item has.
    auto a = lv.ListItems()->Item(1);
    // Giving b the key ~1 directly would fail while a still holds it. b steps aside to ~~1, a
    // takes the freed ~2, and b takes the freed ~1.
    b->SetKey("~~1");
    a->SetKey("~2");
    b->SetKey("~1");
    EXPECT_EQ(lv.ListItems()->Item(kx::Variant("~1"))->Text(), "B");
    // Four Add calls succeeded: A, the two rows without a key, and B. The two refused ones left no
    // row behind.
    EXPECT_EQ(lv.ListItems()->Count(), 4);
}

TEST(ListItems, SelectionIsSingleAndIndexIsThePosition) {
    ListView lv;
    auto a = lv.ListItems()->Add("", "A");
    auto b = lv.ListItems()->Add("", "B");
    EXPECT_EQ(lv.SelectedItem(), nullptr);
    a->SetSelected(kx::vbTrue);
    // Selecting b takes the selection away from a; a itself is not written to.
    b->SetSelected(kx::vbTrue);
    EXPECT_EQ(a->Selected(), kx::vbFalse);
    EXPECT_EQ(lv.SelectedItem(), b);
    EXPECT_EQ(b->Index(), 2);
    // Deselecting the selected row leaves none selected; the selection does not fall back to a.
    b->SetSelected(kx::vbFalse);
    EXPECT_EQ(lv.SelectedItem(), nullptr);
}

TEST(ListItems, SubItemsFollowTheColumns) {
    auto lv = ListWith(3);
    auto row = lv->ListItems()->Add("", "Anna");
    // The row's text fills the first column, so three columns leave sub-items 1 and 2. Both 3 and
    // 0 are outside that range and are refused.
    row->SetSubItems(1, "Ben");
    row->SetSubItems(2, "Cleo");
    EXPECT_EQ(row->SubItems(2), "Cleo");
    EXPECT_EQ(ErrorOf([&] { row->SetSubItems(3, "x"); }), kx::rteInvalidPropertyValue);
    EXPECT_EQ(ErrorOf([&] { row->SubItems(0); }), kx::rteInvalidPropertyValue);
}

TEST(ListView, UserClickAndTickAndSpace) {
    auto lv = ListWith(1);
    lv->SetCheckboxes(kx::vbTrue);
    lv->ListItems()->Add("", "A");
    lv->ListItems()->Add("", "B");
    std::shared_ptr<kx::listview::ListItem> clicked;
    // The handler keeps the item it is given, so the test can check that the event and
    // SelectedItem refer to the same object.
    lv->OnItemClick = [&](const auto& p_item) { clicked = p_item; };
    lv->UserClickItem(2);
    EXPECT_EQ(clicked, lv->ListItems()->Item(2));
    EXPECT_EQ(lv->SelectedItem(), clicked);
    lv->UserTickItem(1, true);
    EXPECT_EQ(lv->ListItems()->Item(1)->Checked(), kx::vbTrue);
    // 32 is the character code of a space. The key acts on the selected row, which is still row 2
    // from the click, since ticking row 1 did not move the selection.
    int16_t space = 32;
    lv->KeyPress(space);
    EXPECT_EQ(lv->ListItems()->Item(2)->Checked(), kx::vbTrue);
}

TEST(ListView, MembersAreReachableLateBound) {
    auto lv = ListWith(3);
    // From here on members are looked up by name at run time, as a script would do it. The results
    // must match the typed interface, so several checks read the value back through lv.
    kx::ObjectRef o = lv;
    EXPECT_EQ(kx::TypeName(kx::Variant(o)), "ListView");
    EXPECT_EQ(kx::GetProperty(o, "hwnd").ToLong(), lv->hwnd());
    kx::ObjectRef headers = kx::GetProperty(o, "ColumnHeaders").ToObject();
    EXPECT_EQ(kx::GetProperty(headers, "Count").ToLong(), 3);
    kx::ObjectRef h2 = kx::CallMethod(headers, "Item", {int32_t{2}}).ToObject();
    kx::LetProperty(h2, "Position", int16_t{1});
    kx::LetProperty(h2, "Width", 0.0f);
    EXPECT_EQ(kx::GetProperty(h2, "Width").ToSingle(), 0.0f);
    EXPECT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{2, 1, 3}));
    // View also takes the text "report" and turns it into the enum value.
    kx::LetProperty(o, "View", "report");
    EXPECT_EQ(lv->View(), kx::listview::lvwReport);
    kx::ObjectRef items = kx::GetProperty(o, "ListItems").ToObject();
    // The late-bound Add has the index as its first argument, which the typed calls above do not
    // pass; an empty Variant leaves it open.
    kx::ObjectRef row =
        kx::CallMethod(items, "Add", {kx::Variant(), kx::Variant("k"), kx::Variant("Text")}).ToObject();
    // For a property with an argument, the index comes first and the value to write comes last.
    kx::CallByName(row, "SubItems", kx::ECallKind::ckLet, {int32_t{1}, kx::Variant("sub")});
    EXPECT_EQ(kx::CallByName(row, "SubItems", kx::ECallKind::ckGet, {int32_t{1}}).ToString(), "sub");
    // Errors raised by the list pass through the late-bound call with their numbers unchanged.
    EXPECT_EQ(ErrorOf([&] {
                  kx::CallMethod(items, "Add", {kx::Variant(), kx::Variant("k"), kx::Variant("x")});
              }),
              kx::rteKeyNotUnique);
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(headers, "Item", {int32_t{9}}); }), kx::rteSubscript);
    EXPECT_EQ(ErrorOf([&] { kx::GetProperty(o, "NoSuchMember"); }), kx::rteNoSuchMember);
}
