/*
 * Checks the record that a ListView keeps of its own changes and hands out through TakeChanges.
 * Taking the record also empties it, so the tests build a list, take once to clear what building
 * it recorded, write something, and take again to see what that write alone left behind. The
 * table-driven test does this with a fresh list for each case, and the others cover the very first
 * take and a restored design.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListChanges.h>

using kx::listview::ListChanges;
using kx::listview::ListView;

namespace {

// A list of four headers and three rows whose record has been taken once.
std::shared_ptr<ListView> TakenList() {
    auto lv = std::make_shared<ListView>();
    for (int i = 1; i <= 4; ++i) {
        lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
    }
    for (int i = 1; i <= 3; ++i) {
        lv->ListItems()->Add("R" + std::to_string(i), "Row" + std::to_string(i));
    }
    // Without this take the record would still stand for everything, and no case could show what
    // its own write added.
    lv->TakeChanges();
    return lv;
}

// The defaults describe an empty record, so a case names only the fields its write should set, and
// a plain {} means that nothing changed.
struct Expected {
    bool bHeadersAll = false;
    std::vector<int32_t> aHeaders{};
    int32_t nMoved = 0;
    bool bItemsAll = false;
    std::vector<int32_t> aItems{};
    bool bSelection = false;
};

// EXPECT rather than ASSERT lets one run show all the fields that differ, with the case's name
// beside each.
void ExpectRecord(const ListChanges& p_o, const Expected& p_e, const std::string& p_sCase) {
    EXPECT_EQ(p_o.bHeadersAll, p_e.bHeadersAll) << p_sCase;
    EXPECT_EQ(p_o.aHeaders, p_e.aHeaders) << p_sCase;
    EXPECT_EQ(p_o.nMoved, p_e.nMoved) << p_sCase;
    EXPECT_EQ(p_o.bItemsAll, p_e.bItemsAll) << p_sCase;
    EXPECT_EQ(p_o.aItems, p_e.aItems) << p_sCase;
    EXPECT_EQ(p_o.bSelection, p_e.bSelection) << p_sCase;
}

} // namespace

TEST(ListChanges, UntilTheFirstTakeEverythingThenNothingIsLeft) {
    ListView lv;
    lv.ColumnHeaders()->Add(0, "A", "A", 1440.0f);
    ExpectRecord(lv.TakeChanges(), {.bHeadersAll = true, .bItemsAll = true}, "first take");
    ExpectRecord(lv.TakeChanges(), {}, "second take");
}

// What the program writes comes back as just those headers and rows, so that a peer brings
// only them to its widget; a change it cannot name precisely stands for everything.
TEST(ListChanges, EachWriteNamesWhatItChanged) {
    struct Case {
        const char* sName;
        std::function<void(ListView&)> fnWrite;
        Expected oExpected;
    };
    const Case cases[] = {
        {"a header's text",
         [](ListView& l) { l.ColumnHeaders()->Item(2)->SetText("New"); },
         {.aHeaders = {2}}},
        {"two headers' widths",
         [](ListView& l) {
             // The record keeps the order of the writes, not of the header numbers, hence {3, 1}.
             l.ColumnHeaders()->Item(3)->SetWidth(100.0f);
             l.ColumnHeaders()->Item(1)->SetWidth(200.0f);
         },
         {.aHeaders = {3, 1}}},
        // As many entries as headers: the peer may as well take them all.
        {"every header one by one",
         [](ListView& l) {
             // i % 4 + 1 gives 2, 3, 4, 1, 2, so all four headers are written and header 2 comes
             // up twice.
             for (int i = 1; i <= 5; ++i) {
                 l.ColumnHeaders()->Item(i % 4 + 1)->SetText("T" + std::to_string(i));
             }
         },
         {.bHeadersAll = true}},
        {"a header added",
         [](ListView& l) { l.ColumnHeaders()->Add(0, "K5", "Five"); },
         {.bHeadersAll = true}},
        {"one header moved", [](ListView& l) { l.ColumnHeaders()->Item(4)->SetPosition(1); }, {.nMoved = 4}},
        {"one header moved twice",
         [](ListView& l) {
             // Both moves concern header 4, so one number still describes them; once a second
             // header moves, as in the next case, nMoved becomes -1.
             l.ColumnHeaders()->Item(4)->SetPosition(1);
             l.ColumnHeaders()->Item(4)->SetPosition(2);
         },
         {.nMoved = 4}},
        {"two headers moved",
         [](ListView& l) {
             l.ColumnHeaders()->Item(4)->SetPosition(1);
             l.ColumnHeaders()->Item(2)->SetPosition(4);
         },
         {.nMoved = -1}},
        {"a row's text", [](ListView& l) { l.ListItems()->Item(2)->SetText("New"); }, {.aItems = {2}}},
        {"a row added", [](ListView& l) { l.ListItems()->Add("R4", "Row4"); }, {.aItems = {4}}},
        {"a row's sub-item",
         [](ListView& l) { l.ListItems()->Item(3)->SetSubItems(1, "x"); },
         {.aItems = {3}}},
        {"the rows cleared", [](ListView& l) { l.ListItems()->Clear(); }, {.bItemsAll = true}},
        {"a row selected",
         [](ListView& l) { l.ListItems()->Item(1)->SetSelected(kx::vbTrue); },
         {.bSelection = true}},
    };
    for (const Case& c : cases) {
        auto lv = TakenList();
        c.fnWrite(*lv);
        ExpectRecord(lv->TakeChanges(), c.oExpected, c.sName);
        // The first take must have emptied the record, whichever kind of change it held.
        ExpectRecord(lv->TakeChanges(), {}, std::string(c.sName) + ", taken again");
    }
}

TEST(ListChanges, TheDesignPutBackIsEverything) {
    auto lv = TakenList();
    auto restore = lv->DesignRestorer();
    lv->ColumnHeaders()->Item(1)->SetText("Changed");
    // Discards the entry for header 1, so that what the last take returns can come only from
    // restore().
    lv->TakeChanges();
    restore();
    ExpectRecord(lv->TakeChanges(), {.bHeadersAll = true, .bItemsAll = true}, "design restored");
}
