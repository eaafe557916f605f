// A layout saved for five keyed columns, loaded at run time by a list that a program's next
// version changed: the stored columns follow their keys, new ones show after their left
// neighbour, and a list that did not change loads and saves exactly as before.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/addon/StoredAddonFixture.h"

using kxtest::LayoutBytes;
using kxtest::LayoutEntry;

namespace {

// A header of the changed list: its key and its caption.
struct Header {
    std::string sKey;
    std::string sText;
};

// The user's layout of A to E: C hidden, the shown ones in the order E A B D, each at a width
// of its own (the list's headers are all 1440 wide).
std::vector<LayoutEntry> Saved() {
    return {{"A", "A", 1, 1100, -1, 2, ""},
            {"B", "B", 2, 1200, -1, 3, ""},
            {"C", "C", 3, 1300, 0, 1, ""},
            {"D", "D", 4, 1400, -1, 4, ""},
            {"E", "E", 5, 1500, -1, 1, ""}};
}

std::vector<Header> Keyed(const std::vector<std::string>& p_aKeys) {
    std::vector<Header> out;
    for (const std::string& k : p_aKeys) {
        out.push_back({k, k});
    }
    return out;
}

class ChangedList : public kxtest::StoredAddonTest {
protected:
    // The form loaded before goes first, so that its end's save does not overwrite this.
    void Store(const std::vector<LayoutEntry>& p_aEntries) {
        Unload();
        m_oStored.reset();
        WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(p_aEntries));
    }
    // Loads the form at run time with a list of these headers, all 1440 twips wide.
    void LoadWith(const std::vector<Header>& p_aHeaders) {
        Unload();
        m_oStored.reset();
        nlohmann::json headers = nlohmann::json::array();
        for (const Header& h : p_aHeaders) {
            headers.push_back({{"Text", h.sText}, {"Key", h.sKey}, {"Width", 1440}});
        }
        nlohmann::json form = {
            {"format", "kolvex-form/1"},
            {"class", "Form"},
            {"name", "frmStored"},
            {"controls",
             {{{"class", "ListView"},
               {"name", "ListView1"},
               {"settings", {{"Width", 7200}, {"Height", 3000}, {"View", "report"}}},
               {"columnHeaders", headers}},
              {{"class", "Kolvex.QzListAddon"}, {"name", "QzListAddon1"}, {"properties", Properties(1)}}}}};
        std::ofstream(FormPath()) << form.dump(2);
        m_oStored = kx::container::StoredForm::Load(FormPath(), kx::container::EFormMode::fmRun, m_oLoader);
        lv = m_oStored->GetForm()->ControlOf<kx::listview::ListView>("ListView1");
        addon = m_oStored->GetForm()->ControlOf<kolvex::QzListAddon>("QzListAddon1");
        ASSERT_TRUE(lv && addon);
        m_oStored->GetForm()->Show();
    }
    // "Caption:width" of the headers from left to right: the hidden ones first, at width 0.
    std::string Shown() const {
        std::string out;
        for (const auto& h : lv->ColumnHeaders()->InDisplayOrder()) {
            out += (out.empty() ? "" : " ") + h->Text() + ":" + std::to_string(static_cast<int>(h->Width()));
        }
        return out;
    }
    // "Key Index Width Visible Position" of each column of the stored layout, in file order.
    std::vector<std::string> StoredColumns() const {
        std::vector<std::string> out;
        const std::string bytes = LayoutFile();
        auto longAt = [&](size_t p_n) {
            uint32_t u = 0;
            for (size_t b = 0; b < 4; ++b) {
                u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(p_n + b))) << (8 * b);
            }
            return static_cast<int32_t>(u);
        };
        const size_t rec = LayoutBytes::kRecordSize;
        for (int32_t i = 0; i < longAt(rec); ++i) {
            std::string key = bytes.substr(rec + 208 + 30 * static_cast<size_t>(i), 30);
            key.erase(key.find_last_not_of(' ') + 1);
            const auto n = static_cast<size_t>(i);
            out.push_back(key + " " + std::to_string(longAt(rec + 5104 + 4 * n)) + " " +
                          std::to_string(longAt(rec + 3268 + 4 * n)) + " " +
                          std::to_string(static_cast<int16_t>(longAt(rec + 3472 + 2 * n) & 0xFFFF)) + " " +
                          std::to_string(longAt(rec + 4 + 4 * n)));
        }
        return out;
    }
};

} // namespace

TEST_F(ChangedList, StoredColumnsFollowTheirKeysAndNewOnesShowAfterTheirLeftNeighbour) {
    struct Case {
        const char* sWhat;
        std::vector<Header> aHeaders;
        std::string sShown;
    };
    const std::vector<Case> cases = {
        {"the list as it was", Keyed({"A", "B", "C", "D", "E"}), "C:0 E:1500 A:1100 B:1200 D:1400"},
        {"X inserted after B", Keyed({"A", "B", "X", "C", "D", "E"}), "C:0 E:1500 A:1100 B:1200 X:1440 D:1400"},
        {"B removed", Keyed({"A", "C", "D", "E"}), "C:0 E:1500 A:1100 D:1400"},
        {"B and D swapped", Keyed({"A", "D", "C", "B", "E"}), "C:0 E:1500 A:1100 B:1200 D:1400"},
        {"the hidden C moved to the end", Keyed({"A", "B", "D", "E", "C"}), "C:0 E:1500 A:1100 B:1200 D:1400"},
        // Its key changed: the stored B is gone, B2 is new and shows after A, left of it.
        {"B renamed B2", Keyed({"A", "B2", "C", "D", "E"}), "C:0 E:1500 A:1100 B2:1440 D:1400"},
        // X's left neighbour C is hidden: it shows after the next one shown, B.
        {"X added after the hidden C", Keyed({"A", "B", "C", "X", "D", "E"}),
         "C:0 E:1500 A:1100 B:1200 X:1440 D:1400"},
        {"X added in front", Keyed({"X", "A", "B", "C", "D", "E"}), "C:0 X:1440 E:1500 A:1100 B:1200 D:1400"},
        {"keys in other letter case", Keyed({"a", "b", "c", "d", "e"}), "c:0 e:1500 a:1100 b:1200 d:1400"},
        // Without keys the layout goes by Index as always: the third header is hidden, the
        // fourth takes D's width and so on, and the sixth, on which no stored column stands,
        // joins the layout after its left neighbour.
        {"a keyless list with X inserted",
         {{"", "A"}, {"", "B"}, {"", "X"}, {"", "C"}, {"", "D"}, {"", "E"}},
         "X:0 D:1500 A:1100 B:1200 C:1400 E:1440"},
    };
    for (const Case& c : cases) {
        Store(Saved());
        LoadWith(c.aHeaders);
        EXPECT_EQ(Shown(), c.sShown) << c.sWhat;
    }
}

TEST_F(ChangedList, AListThatDidNotChangeSavesTheSameBytes) {
    struct Case {
        std::vector<LayoutEntry> aLayout;
        std::vector<Header> aHeaders;
    };
    const Case cases[] = {
        {Saved(), Keyed({"A", "B", "C", "D", "E"})},
        {kxtest::TwoHidden(), {{"K1", "Column1"}, {"K2", "Column2"}, {"K3", "Column3"}, {"K4", "Column4"},
                               {"K5", "Column5"}}},
        // Every order of four comes back as it was saved, 4 3 1 2 among them.
        {{{"A", "A", 1, 1100, -1, 3, ""}, {"B", "B", 2, 1200, -1, 4, ""}, {"C", "C", 3, 1300, -1, 2, ""},
          {"D", "D", 4, 1400, -1, 1, ""}},
         Keyed({"A", "B", "C", "D"})},
    };
    for (const Case& c : cases) {
        Store(c.aLayout);
        const std::string before = LayoutFile();
        LoadWith(c.aHeaders);
        Unload(); // saves
        EXPECT_EQ(LayoutFile(), before) << c.aHeaders.front().sText;
    }
    EXPECT_EQ(Shown(), "D:1400 C:1300 A:1100 B:1200");
}

TEST_F(ChangedList, AGoneColumnStaysInTheFileAndComesBackAsItWas) {
    for (const char* gone : {"B", "C"}) { // a shown one and the hidden one
        Store(Saved());
        std::vector<std::string> keys;
        for (const char* k : {"A", "B", "C", "D", "E"}) {
            if (std::string(k) != gone) {
                keys.emplace_back(k);
            }
        }
        LoadWith(Keyed(keys));
        Unload();
        // Kept with Index 0 for its return; the others renumbered to the list as it is now.
        const std::vector<std::string> stored = StoredColumns();
        ASSERT_EQ(stored.size(), 5u) << gone;
        EXPECT_EQ(stored[std::string(gone) == "B" ? 1 : 2],
                  std::string(gone) == "B" ? "B 0 1200 -1 3" : "C 0 1300 0 1")
            << gone;

        LoadWith(Keyed({"A", "B", "C", "D", "E"}));
        EXPECT_EQ(Shown(), "C:0 E:1500 A:1100 B:1200 D:1400") << gone;
        Unload();
        EXPECT_EQ(StoredColumns(), (std::vector<std::string>{"A 1 1100 -1 2", "B 2 1200 -1 3", "C 3 1300 0 1",
                                                             "D 4 1400 -1 4", "E 5 1500 -1 1"}))
            << gone;
    }
}

TEST_F(ChangedList, ANewColumnJoinsTheModelAndTheFileAtTheEnd) {
    Store(Saved());
    LoadWith(Keyed({"A", "B", "X", "C", "D", "E"}));
    Unload();
    EXPECT_EQ(StoredColumns(), (std::vector<std::string>{"A 1 1100 -1 2", "B 2 1200 -1 3", "C 4 1300 0 1",
                                                         "D 5 1400 -1 5", "E 6 1500 -1 1", "X 3 1440 -1 4"}));
}

// A list with a repeated key: the model built from it left the second one out, and so does a
// load of the layout saved from that model.
TEST_F(ChangedList, ALayoutSavedByAListWithRepeatedKeysLoadsAsBefore) {
    Store({{"A", "A", 1, 1100, -1, 3, ""},
           {"B", "B", 2, 1200, 0, 1, ""},
           {"D", "D", 4, 1400, -1, 1, ""},
           {"E", "E", 5, 1500, -1, 2, ""}});
    const std::string before = LayoutFile();
    LoadWith({{"A", "A"}, {"B", "B"}, {"A", "A2"}, {"D", "D"}, {"E", "E"}});
    EXPECT_EQ(Shown(), "B:0 D:1400 E:1500 A:1100 A2:1440");
    Unload();
    EXPECT_EQ(LayoutFile(), before);
}

// A layout of 51 columns whose list lost one and gained another: the gone one makes room.
TEST_F(ChangedList, AGoneColumnIsTheFirstToGoAtFiftyOneColumns) {
    std::vector<LayoutEntry> wide;
    std::vector<std::string> keys;
    for (int32_t i = 1; i <= 51; ++i) {
        const std::string k = "K" + std::to_string(i);
        wide.push_back({k, k, i, 100, -1, i, ""});
        if (i != 7) {
            keys.push_back(k);
        }
    }
    keys.insert(keys.begin() + 20, "New"); // after K21
    Store(wide);
    LoadWith(Keyed(keys));
    EXPECT_EQ(addon->Columns()->Count(), 51);
    Unload();
    const std::vector<std::string> stored = StoredColumns();
    ASSERT_EQ(stored.size(), 51u);
    EXPECT_EQ(stored[6], "K8 7 100 -1 7");
    EXPECT_EQ(stored[50], "New 21 1440 -1 21");
}

// A host that adopted a list of its own program tells the add-on, late-bound, that the
// headers changed while the form runs: the model follows them at once, as at a load.
TEST_F(ChangedList, HeadersChangedWhileTheFormRunsAreFollowedWhenTheHostSaysSo) {
    Store(Saved());
    LoadWith(Keyed({"A", "B", "C", "D", "E"}));
    ASSERT_EQ(Shown(), "C:0 E:1500 A:1100 B:1200 D:1400");

    lv->ColumnHeaders()->Add(3, "X", "X", 1440.0f); // lands at the far right until followed
    kx::CallMethod(addon, "FollowColumnHeaders");
    EXPECT_EQ(Shown(), "C:0 E:1500 A:1100 B:1200 X:1440 D:1400");

    // B taken away: the others keep their places and widths; B waits in the model.
    kx::listview::ListView without;
    for (const char* k : {"A", "X", "C", "D", "E"}) {
        without.ColumnHeaders()->Add(0, k, k, 1440.0f);
    }
    lv->ColumnHeaders()->Assign(*without.ColumnHeaders());
    kx::CallMethod(addon, "FollowColumnHeaders");
    EXPECT_EQ(Shown(), "C:0 E:1500 A:1100 X:1440 D:1400");
    Unload();
    EXPECT_EQ(StoredColumns(), (std::vector<std::string>{"A 1 1100 -1 2", "B 0 1200 -1 3", "C 3 1300 0 1",
                                                         "D 4 1400 -1 4", "E 5 1500 -1 1", "X 2 1440 -1 3"}));
}

// A keyless list that lost columns since its layout was saved: the chooser offers the columns
// the list has, and those past its last header wait in the file for a list that has them.
TEST_F(ChangedList, AKeylessListWithFewerColumnsOffersOnlyItsOwnAndKeepsTheRest) {
    Store({{"", "A", 1, 1100, -1, 1, ""},
           {"", "B", 2, 1200, -1, 2, ""},
           {"", "C", 3, 1300, 0, 1, ""},
           {"", "D", 4, 1400, -1, 3, ""},
           {"", "E", 5, 1500, -1, 4, ""}});
    LoadWith({{"", "A"}, {"", "B"}, {"", "C"}});
    std::vector<std::string> listed;
    ui.ExpectPopup([](kx::forms::Menu& mn, kx::headless::ScriptedUser& user) {
        user.ChooseItem(mn, "miFieldChooser");
    });
    ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& frm, kx::headless::ScriptedUser& user) {
        auto& dlg = dynamic_cast<kolvex::frmFieldChooser&>(frm);
        for (const auto& item : *dlg.lvColumns->ListItems()) {
            listed.push_back(item->Text() + " " + item->Key() + (item->Checked() != 0 ? " x" : " -"));
        }
        user.Click(*dlg.btOk);
    });
    ui.User().RightClickHeader(*lv, 1);
    ui.Verify();
    EXPECT_EQ(listed, (std::vector<std::string>{"A ~1 x", "B ~2 x", "C ~3 -"}));
    EXPECT_EQ(Shown(), "C:0 A:1100 B:1200");
    LoadWith({{"", "A"}, {"", "B"}, {"", "C"}, {"", "D"}, {"", "E"}});
    EXPECT_EQ(Shown(), "C:0 A:1100 B:1200 D:1400 E:1500");
}
