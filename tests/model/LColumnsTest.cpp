/*
 * Checks a column and the keyed, ordered collection that holds it, first through their C++ methods
 * and then by member name through the kx automation calls. Tests build columns with a small
 * helper, add them, and look them up by key or 1-based position or walk them in insertion order. A
 * refused column is a null result, or Nothing when late bound, while a failed lookup or conversion
 * is an error compared by number: 5 for an unknown key, 9 for a position out of range, 6 for
 * overflow, 13 for a wrong type and 438 for a member or access that does not exist. The tests
 * share no columns, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/LColumns.h"
#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/TypeDescription.h>

using kolvex::LColumn;
using kolvex::LColumns;

using kxtest::ErrorOf;
using kxtest::ScopedEnv;

namespace {

// The text is derived from the key, so "A" gives "text of A"; a lookup can be checked by text as
// well as by object.
std::shared_ptr<LColumn> Column(const std::string& p_sKey) {
    auto c = std::make_shared<LColumn>();
    c->SetKey(p_sKey);
    c->SetText("text of " + p_sKey);
    return c;
}


// Reads the key each column has now, which after a later SetKey is not the one it is stored under.
std::vector<std::string> Keys(const LColumns& p_cols) {
    std::vector<std::string> keys;
    for (const auto& c : p_cols) {
        keys.push_back(c->Key());
    }
    return keys;
}

} // namespace

// Whoever builds a column has to show it and give it a width: neither has a usable default.
TEST(LColumn, FreshColumnIsEmptyAndHidden) {
    LColumn c;
    EXPECT_EQ(c.Visible(), 0);
    EXPECT_EQ(c.Width(), 0);
    EXPECT_EQ(c.Index(), 0);
    EXPECT_EQ(c.Position(), 0);
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(c.Key(), "");
    EXPECT_EQ(c.Tag(), "");
}

// The value is not reduced to 0 or -1: 5 stays 5.
TEST(LColumn, VisibleKeepsAnySixteenBitValue) {
    LColumn c;
    c.SetVisible(5);
    EXPECT_EQ(c.Visible(), 5);
}

TEST(LColumnLateBound, VisibleKeepsAnySixteenBitValue) {
    struct Case {
        kx::Variant vWritten;
        kx::VBool nKept;
    };
    // Whole numbers pass unchanged up to both ends of the 16-bit range, while a real boolean
    // becomes -1 or 0. Text may be a number or the words true and false in any case, and 2.5
    // becomes 2 because halves round to the even neighbour.
    const Case cases[] = {
        {kx::Variant(int16_t{5}), 5},        {kx::Variant(int32_t{-32768}), -32768},
        {kx::Variant(int32_t{32767}), 32767}, {kx::Variant(true), -1},
        {kx::Variant(false), 0},             {kx::Variant::BooleanBits(7), 7},
        {kx::Variant("1"), 1},               {kx::Variant("true"), -1},
        {kx::Variant("False"), 0},           {kx::Variant(2.5), 2},
    };
    for (const Case& k : cases) {
        auto c = std::make_shared<LColumn>();
        kx::ObjectRef o = c;
        kx::LetProperty(o, "Visible", k.vWritten);
        EXPECT_EQ(c->Visible(), k.nKept) << k.vWritten.ToString();
        // The value comes back typed as a boolean but with its bits intact: 7 written is 7 read,
        // through ToBool as well as ToLong.
        kx::Variant back = kx::GetProperty(o, "Visible");
        EXPECT_EQ(back.Type(), kx::Variant::EType::vtBoolean);
        EXPECT_EQ(back.ToBool(), k.nKept);
        EXPECT_EQ(back.ToLong(), k.nKept);
    }
    // A new column, so the final 0 proves that neither failed write stored anything. 32768 is one
    // past the 16-bit range and overflows; "shown" is neither a number nor a boolean word.
    auto c = std::make_shared<LColumn>();
    kx::ObjectRef o = c;
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "Visible", kx::Variant(int32_t{32768})); }), 6);
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "Visible", kx::Variant("shown")); }), 13);
    EXPECT_EQ(c->Visible(), 0);
}

// The first column wins: Add answers null for the second, raises nothing and leaves the count
// alone.
TEST(LColumns, KeyThatDiffersOnlyInCaseIsRefusedWithoutError) {
    auto cols = std::make_shared<LColumns>();
    auto a = Column("Name");
    auto b = Column("NAME");
    EXPECT_EQ(cols->Add(a), a);
    EXPECT_EQ(cols->Add(b), nullptr);
    EXPECT_EQ(cols->Count(), 1);
    EXPECT_EQ(b->Key(), "NAME");   // the refused column itself is untouched
}

// Needs full case folding, where ß becomes ss. Comparing letter by letter would miss "Straße"
// against "STRASSE", since the two differ in length.
TEST(LColumns, UnicodeKeysFoldCase) {
    auto cols = std::make_shared<LColumns>();
    auto a = Column("Straße");
    auto b = Column("STRASSE");
    auto c = Column("ÄRGER");
    auto d = Column("ärger");
    cols->Add(a);
    EXPECT_EQ(cols->Add(b), nullptr);
    cols->Add(c);
    EXPECT_EQ(cols->Add(d), nullptr);
    EXPECT_EQ(cols->Count(), 2);
}

// Add takes the key once. Renaming the column afterwards does not move it: "A" and "a" still find
// it, and "B" raises 5 although the column now reports "B" as its key.
TEST(LColumns, StoredUnderKeyAtTimeOfAdd) {
    auto cols = std::make_shared<LColumns>();
    auto a = Column("A");
    cols->Add(a);
    a->SetKey("B");
    kx::Variant byOld("A");
    EXPECT_EQ(cols->Item(byOld), a);
    kx::Variant byNew("B");
    EXPECT_EQ(ErrorOf([&] { cols->Item(byNew); }), 5);
    kx::Variant lower("a");
    EXPECT_EQ(cols->Item(lower), a);
}

TEST(LColumns, ItemByPositionAndEnumerationInInsertionOrder) {
    auto cols = std::make_shared<LColumns>();
    auto a = Column("A");
    auto b = Column("B");
    auto c = Column("C");
    cols->Add(a);
    cols->Add(b);
    cols->Add(c);
    // Any numeric type selects by position, a whole-valued double included; only text is taken as
    // a key.
    kx::Variant one(1);
    kx::Variant three(int16_t{3});
    kx::Variant twoAsDouble(2.0);
    EXPECT_EQ(cols->Item(one), a);
    EXPECT_EQ(cols->Item(three), c);
    EXPECT_EQ(cols->Item(twoAsDouble), b);
    // With three columns, 0, 4 and -1 lie just outside the range or below it and raise 9, not the
    // 5 of an unknown key.
    for (int32_t bad : {0, 4, -1}) {
        kx::Variant v(bad);
        EXPECT_EQ(ErrorOf([&] { cols->Item(v); }), 9) << bad;
    }
    EXPECT_EQ(Keys(*cols), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(LColumns, ManyKeysAllFoundAfterRefusalsAndGrowth) {
    // Enough columns to grow the key index several times, a refusal between them, keys that
    // are prefixes of one another, and one that is not ASCII.
    LColumns cols;
    std::vector<std::string> keys;
    // Each round adds a new key and then offers the same key in capitals, which must be refused.
    // Round 150 uses "Größe" and "GRÖSSE", so folding is also tested in the middle of the growth.
    for (int i = 0; i < 300; ++i) {
        keys.push_back(i == 150 ? "Größe" : "Key" + std::to_string(i));
        auto c = Column(keys.back());
        EXPECT_NE(cols.Add(c), nullptr) << keys.back();
        auto again = Column(i == 150 ? "GRÖSSE" : "KEY" + std::to_string(i));
        EXPECT_EQ(cols.Add(again), nullptr) << keys.back();
    }
    // "Key" is a prefix of nearly all the others and yet a key of its own, while "key1" repeats
    // "Key1". Append answers with a bool where Add returns the column. The total is 300 + 1 = 301.
    EXPECT_TRUE(cols.Append(Column("Key")));
    EXPECT_FALSE(cols.Append(Column("key1")));
    ASSERT_EQ(cols.Count(), 301);
    for (size_t i = 0; i < keys.size(); ++i) {
        // A third spelling, used neither for the add nor for the refusal. The column found must
        // still report its key as first written.
        kx::Variant upper(i == 150 ? std::string("grösse") : "kEy" + std::to_string(i));
        EXPECT_EQ(cols.Item(upper)->Key(), keys[i]);
    }
    // The generated keys end at "Key299", so this is the first one past them.
    kx::Variant missing(std::string("Key300"));
    EXPECT_EQ(ErrorOf([&] { cols.Item(missing); }), 5);
}

TEST(LColumns, EmptyCollection) {
    LColumns cols;
    EXPECT_EQ(cols.Count(), 0);
    EXPECT_TRUE(Keys(cols).empty());
}

// Two empty keys do not collide, so both columns are stored; in return, a lookup by empty text
// raises 5 instead of finding the first of them.
TEST(LColumns, EmptyKeysAreNoKeys) {
    auto cols = std::make_shared<LColumns>();
    auto a = Column("");
    auto b = Column("");
    EXPECT_EQ(cols->Add(a), a);
    EXPECT_EQ(cols->Add(b), b);
    kx::Variant empty("");
    EXPECT_EQ(ErrorOf([&] { cols->Item(empty); }), 5);
}

// A null pointer is neither stored nor an error, so walks over the collection need not expect null
// columns from it.
TEST(LColumns, AddingNoneIsAbsorbed) {
    LColumns cols;
    std::shared_ptr<LColumn> none;
    EXPECT_EQ(cols.Add(none), nullptr);
    EXPECT_EQ(cols.Count(), 0);
}

TEST(LColumns, EnumerationSeesColumnsAddedDuringTheWalk) {
    auto cols = std::make_shared<LColumns>();
    auto a = Column("A");
    cols->Add(a);
    std::vector<std::string> seen;
    // A range-for takes its end iterator once, before B exists, and must still reach B. The end
    // can therefore not stand for a fixed count, and growth must not invalidate the iterator in
    // use.
    for (const auto& c : *cols) {
        seen.push_back(c->Key());
        // Adds on the first step only; adding on every step would keep the walk from ending.
        if (seen.size() == 1) {
            auto b = Column("B");
            cols->Add(b);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
}

TEST(LColumnsLateBound, AddItemCountAndEnumerator) {
    auto cols = std::make_shared<LColumns>();
    kx::ObjectRef asObject = cols;
    auto a = Column("A");
    // Invoke works on the vector itself, so an argument passed by reference can be inspected after
    // the call.
    std::vector<kx::Variant> args{kx::Variant(a)};
    kx::Variant added = asObject->Invoke("add", kx::ECallKind::ckMethod, args);
    EXPECT_EQ(added.ToObject(), a);
    EXPECT_EQ(args[0].ToObject(), a);   // the by-reference argument still names the column
    std::vector<kx::Variant> again{kx::Variant(Column("a"))};
    // The null that Add returns for a refused column reaches a late-bound caller as Nothing, not
    // as an error.
    EXPECT_TRUE(asObject->Invoke("Add", kx::ECallKind::ckMethod, again).IsNothing());
    EXPECT_EQ(kx::GetProperty(asObject, "COUNT").ToLong(), 1);
    EXPECT_EQ(kx::CallMethod(asObject, "Item", {kx::Variant("A")}).ToObject(), a);
    // Item also answers a property read, although it is a method; the call through CallMethod
    // above reaches the same member.
    EXPECT_EQ(kx::GetProperty(kx::GetProperty(asObject, "Item", {kx::Variant(1)}).ToObject(), "Text").ToString(),
              "text of A");

    auto en = kx::CallMethod(asObject, "NewEnum").ToObjectOf<kx::Enumerator>();
    ASSERT_TRUE(en);
    // Next fills this slot with the column and returns whether there was one, so the slot means
    // something only after a true result.
    std::vector<kx::Variant> slot(1);
    EXPECT_TRUE(en->Invoke("Next", kx::ECallKind::ckMethod, slot).ToBool());
    EXPECT_EQ(slot[0].ToObject(), a);
    EXPECT_FALSE(en->Invoke("Next", kx::ECallKind::ckMethod, slot).ToBool());
}

// A refused column is still the caller's: the by-reference argument keeps naming it.
TEST(LColumnsLateBound, RefusedColumnStaysInTheArgument) {
    auto cols = std::make_shared<LColumns>();
    kx::ObjectRef asObject = cols;
    std::vector<kx::Variant> first{kx::Variant(Column("Name"))};
    asObject->Invoke("Add", kx::ECallKind::ckMethod, first);
    auto refused = Column("NAME");
    std::vector<kx::Variant> again{kx::Variant(refused)};
    EXPECT_TRUE(asObject->Invoke("Add", kx::ECallKind::ckMethod, again).IsNothing());
    EXPECT_EQ(again[0].ToObject(), refused);
    EXPECT_EQ(cols->Count(), 1);
}

TEST(LColumnsLateBound, EmptyCollectionEnumeratesNothing) {
    // The enumerator exists even for an empty collection; it is its first Next that says there is
    // nothing.
    kx::ObjectRef cols = std::make_shared<LColumns>();
    EXPECT_EQ(kx::GetProperty(cols, "Count").ToLong(), 0);
    auto en = kx::CallMethod(cols, "NewEnum").ToObjectOf<kx::Enumerator>();
    ASSERT_TRUE(en);
    std::vector<kx::Variant> slot(1);
    EXPECT_FALSE(en->Invoke("Next", kx::ECallKind::ckMethod, slot).ToBool());
}

TEST(LColumnsLateBound, ErrorsReachTheCaller) {
    kx::ObjectRef cols = std::make_shared<LColumns>();
    // On an empty collection even position 1 is out of range. A number and a text fail with
    // different errors, 9 and 5.
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(cols, "Item", {kx::Variant(1)}); }), 9);
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(cols, "Item", {kx::Variant("x")}); }), 5);
    // The collection offers no way to remove columns, and Count can only be read: an unknown
    // member and a write to a read-only one give the same 438.
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(cols, "Remove", {kx::Variant(1)}); }), 438);
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(cols, "Clear"); }), 438);
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(cols, "Count", kx::Variant(3)); }), 438);
}

TEST(LColumnLateBound, PropertiesByNameAnyCase) {
    auto c = std::make_shared<LColumn>();
    kx::ObjectRef o = c;
    kx::LetProperty(o, "width", kx::Variant(1440.5));   // rounds half to even
    kx::LetProperty(o, "VISIBLE", kx::Variant(true));
    // Each value is converted to the type of its property: the text "3" becomes a number and the
    // number 12 becomes text.
    kx::LetProperty(o, "Position", kx::Variant("3"));
    kx::LetProperty(o, "Tag", kx::Variant(12));
    EXPECT_EQ(c->Width(), 1440);
    EXPECT_EQ(c->Visible(), -1);
    EXPECT_EQ(c->Position(), 3);
    EXPECT_EQ(c->Tag(), "12");
    EXPECT_EQ(kx::GetProperty(o, "Visible").Type(), kx::Variant::EType::vtBoolean);
    EXPECT_EQ(kx::TypeName(kx::Variant(o)), "LColumn");
    // Text that is no number is a type error, while 3e10 is a number but beyond 32 bits, so it
    // overflows.
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "Width", kx::Variant("wide")); }), 13);
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "Width", kx::Variant(3e10)); }), 6);
}

// The interface clients are given: each member's name, kind and types, in this order.
TEST(ColumnModelTypes, MembersInOrderWithTheirTypes) {
    kx::TypeLibraryDescription lib;
    for (const auto& [name, members] :
         {std::pair<const char*, const kx::MemberTable*>{"LColumns", &LColumns::ClassMembers()},
          {"LColumn", &LColumn::ClassMembers()}}) {
        kx::TypeDescription t;
        t.sName = name;
        t.pMembers = members;
        lib.aTypes.push_back(t);
    }
    const std::string listing = lib.Print();
    // Each block is searched as one run of text, so renaming, retyping, reordering or inserting a
    // member between these lines breaks the match. Such a change would alter what clients bind to.
    for (const char* block : {"  method Add(p_oCol As LColumn) As LColumn\n"
                              "  get Count As Long\n"
                              "  method Item(vntIndexKey As Variant) As LColumn\n"
                              "  method NewEnum  hidden\n",
                              "  get/let Text As String\n"
                              "  get/let Key As String\n"
                              "  get/let Tag As String\n"
                              "  get/let Index As Long\n"
                              "  get/let Width As Long\n"
                              "  get/let Visible As Boolean\n"
                              "  get/let Position As Long\n"}) {
        EXPECT_NE(listing.find(block), std::string::npos) << listing;
    }
}
