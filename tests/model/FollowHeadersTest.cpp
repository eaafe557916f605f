#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/FollowHeaders.h"

using kolvex::ColumnFate;
using kolvex::EColumnFate;
using kolvex::FollowHeaders;
using kolvex::HeaderFollowing;
using kolvex::LColumn;
using kolvex::LColumns;
using kolvex::ListHeader;

namespace {

struct Col {
    std::string sKey;
    int32_t nIndex;
    int16_t nVisible;
    int32_t nPosition;
};

std::shared_ptr<LColumns> Model(const std::vector<Col>& p_aCols) {
    auto cols = std::make_shared<LColumns>();
    for (const Col& c : p_aCols) {
        auto col = std::make_shared<LColumn>();
        col->SetKey(c.sKey);
        col->SetText(c.sKey);
        col->SetIndex(c.nIndex);
        col->SetVisible(c.nVisible);
        col->SetPosition(c.nPosition);
        col->SetWidth(1000);
        cols->Add(col);
    }
    return cols;
}

std::vector<ListHeader> Headers(const std::vector<std::string>& p_aKeys) {
    std::vector<ListHeader> out;
    for (const std::string& k : p_aKeys) {
        out.push_back({k, "T" + k, 1440});
    }
    return out;
}

// "Key fate Index Visible Position" of each column, "+N" after a new one's left header.
std::vector<std::string> Fates(const HeaderFollowing& p_r) {
    std::vector<std::string> out;
    for (const ColumnFate& f : p_r.aColumns) {
        const LColumn& c = *f.oColumn;
        out.push_back(c.Key() + " " + kolvex::FateName(f.eFate) + " " + std::to_string(c.Index()) + " " +
                      std::to_string(c.Visible()) + " " + std::to_string(c.Position()) +
                      (f.eFate == EColumnFate::ecfNew ? " +" + std::to_string(f.nAfterHeader) : ""));
    }
    return out;
}

} // namespace

TEST(FollowHeaders, WhatBecomesOfEachColumn) {
    struct Case {
        const char* sWhat;
        std::vector<Col> aModel;
        std::vector<std::string> aHeaders;
        bool bChanged;
        std::vector<std::string> aFates;
    };
    const std::vector<Col> abc = {{"A", 1, -1, 2}, {"B", 2, 0, 1}, {"C", 3, -1, 1}};
    // A and C shown in the order C A, B hidden.
    const Case cases[] = {
        {"unchanged", abc, {"A", "B", "C"}, false, {"A kept 1 -1 2", "B kept 2 0 1", "C kept 3 -1 1"}},
        {"moved", abc, {"C", "A", "B"}, true, {"A moved 2 -1 2", "B moved 3 0 1", "C moved 1 -1 1"}},
        {"one new between, one new first",
         abc,
         {"N1", "A", "N2", "B", "C"},
         true,
         {"A moved 2 -1 3", "B moved 4 0 1", "C moved 5 -1 2", "N1 new 1 -1 1 +0", "N2 new 3 -1 4 +2"}},
        {"two new side by side", abc, {"A", "B", "C", "N1", "N2"}, true,
         {"A kept 1 -1 4", "B kept 2 0 1", "C kept 3 -1 1", "N1 new 4 -1 2 +3", "N2 new 5 -1 3 +4"}},
        {"gone", abc, {"A", "C"}, true, {"A kept 1 -1 2", "B gone 0 0 1", "C moved 2 -1 1"}},
        // Keys in the form the file gives them back: cut to 30, spaces gone, any letter case.
        {"long and padded keys",
         {{std::string(30, 'k'), 1, -1, 1}, {"b", 2, -1, 2}},
         {std::string(40, 'K'), " B "},
         false,
         {std::string(30, 'k') + " kept 1 -1 1", "b kept 2 -1 2"}},
        // A keyless column keeps its Index on a keyless header; on another's it is gone.
        {"keyless on a keyless header", {{"A", 1, -1, 1}, {"", 2, -1, 2}}, {"A", ""}, false,
         {"A kept 1 -1 1", " by index 2 -1 2"}},
        {"keyless on a keyed header", {{"A", 1, -1, 1}, {"", 2, -1, 2}}, {"A", "N"}, true,
         {"A kept 1 -1 1", " gone 0 -1 2", "N new 2 -1 2 +1"}},
        // Without keys on either side, nothing is touched.
        {"a keyless list", abc, {"", "", "", ""}, false,
         {"A by index 1 -1 2", "B by index 2 0 1", "C by index 3 -1 1"}},
        {"a keyless layout", {{"", 2, -1, 1}}, {"A", "B"}, false, {" by index 2 -1 1"}},
        // Keyless on both sides: by Index; a header no stored column stands on joins, shown
        // after its left neighbour (an earlier version stored one column of such a list).
        {"a keyless list as stored", {{"", 1, -1, 2}, {"", 2, 0, 1}, {"", 3, -1, 1}}, {"", "", ""}, false,
         {" by index 1 -1 2", " by index 2 0 1", " by index 3 -1 1"}},
        {"a keyless list stored with one column", {{"", 1, -1, 1}}, {"", "", "", ""}, true,
         {" by index 1 -1 1", " new 2 -1 2 +1", " new 3 -1 3 +2", " new 4 -1 4 +3"}},
        {"a keyless list that grew in the middle", {{"", 1, 0, 1}, {"", 3, -1, 1}}, {"", "", ""}, true,
         {" by index 1 0 1", " by index 3 -1 2", " new 2 -1 1 +0"}},
        // Fewer headers than the layout: nothing new; more: the further ones are new.
        {"a keyless list of as many or fewer columns", {{"", 1, -1, 2}, {"", 2, 0, 1}, {"", 3, -1, 1}}, {"", ""},
         false, {" by index 1 -1 2", " by index 2 0 1", " by index 3 -1 1"}},
        {"a keyless list of more columns",
         {{"", 1, -1, 2}, {"", 2, 0, 1}, {"", 3, -1, 1}},
         {"", "", "", "", ""},
         true,
         {" by index 1 -1 4", " by index 2 0 1", " by index 3 -1 1", " new 4 -1 2 +3", " new 5 -1 3 +4"}},
        // A header repeating a key is not the key's header and is no new column.
        {"a repeated header key", {{"A", 1, -1, 1}, {"B", 3, -1, 2}}, {"A", "a", "B"}, false,
         {"A kept 1 -1 1", "B kept 3 -1 2"}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<LColumns> model = Model(c.aModel);
        const std::shared_ptr<LColumns> given = model;
        HeaderFollowing r = FollowHeaders(model, Headers(c.aHeaders));
        EXPECT_EQ(r.bChanged, c.bChanged) << c.sWhat;
        EXPECT_EQ(Fates(r), c.aFates) << c.sWhat;
        EXPECT_EQ(model, given) << c.sWhat; // changed in place
        EXPECT_EQ(model->Count(), static_cast<int32_t>(c.aFates.size())) << c.sWhat;
    }
}

TEST(FollowHeaders, ANewColumnTakesTheHeadersCaptionAndWidth) {
    auto model = Model({{"A", 1, -1, 1}});
    FollowHeaders(model, {{"A", "TA", 100}, {"N", "Newer", 1234}});
    kx::Variant key("N");
    const auto col = model->Item(key);
    EXPECT_EQ(col->Text(), "Newer");
    EXPECT_EQ(col->Width(), 1234);
    EXPECT_EQ(col->Tag(), "");
    EXPECT_EQ(model->Item(key = kx::Variant("A"))->Text(), "A"); // a stored caption is the add-on's to refresh
}

// Back after a version without it: its stored place, before the one that slid into it.
TEST(FollowHeaders, AColumnComingBackTakesItsOldPlace) {
    auto model = Model({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 0, -1, 2}});
    HeaderFollowing r = FollowHeaders(model, Headers({"A", "B", "C"}));
    EXPECT_EQ(Fates(r), (std::vector<std::string>{"A kept 1 -1 1", "B kept 2 -1 3", "C moved 3 -1 2"}));
    EXPECT_FALSE(r.IsGone(*r.aColumns[2].oColumn));
}

TEST(FollowHeaders, GoneColumnsMakeRoomAtFiftyOneFirstInModelOrder) {
    std::vector<Col> cols;
    std::vector<std::string> keys;
    for (int32_t i = 1; i <= 51; ++i) {
        cols.push_back({"K" + std::to_string(i), i, -1, i});
        if (i > 3) {
            keys.push_back("K" + std::to_string(i));
        }
    }
    keys.insert(keys.end(), {"N1", "N2"}); // three gone, two new: two of the gone go
    std::shared_ptr<LColumns> model = Model(cols);
    const std::shared_ptr<LColumns> given = model;
    HeaderFollowing r = FollowHeaders(model, Headers(keys));
    EXPECT_NE(model, given); // a fresh collection of the columns that stay
    ASSERT_EQ(model->Count(), 51);
    kx::Variant first(1);
    EXPECT_EQ(model->Item(first)->Key(), "K3");
    ASSERT_EQ(r.aColumns.size(), 53u);
    EXPECT_EQ(r.aColumns[51].oColumn->Key() + " " + kolvex::FateName(r.aColumns[51].eFate), "K1 dropped");
    EXPECT_EQ(r.aColumns[52].oColumn->Key() + " " + kolvex::FateName(r.aColumns[52].eFate), "K2 dropped");
    EXPECT_TRUE(r.IsGone(*r.aColumns[0].oColumn));
}

TEST(FollowHeaders, NoModelIsNoChange) {
    std::shared_ptr<LColumns> none;
    HeaderFollowing r = FollowHeaders(none, Headers({"A"}));
    EXPECT_FALSE(r.bChanged);
    EXPECT_FALSE(none);
}
