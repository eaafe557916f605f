// Harnix's stored form and its form class, loaded in this process as Harnix loads them: the
// form's design, the add-on attached before the Load handler runs, and the sample rows in
// every run, a hidden column's cells included.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testhost/frmTestHost.h"
#include "tests/support/TempDir.h"
#include <kolvex/automation/Object.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ColumnHeader.h>
#include <kolvex/listview/ListItem.h>
#include <kolvex/listview/ListItems.h>
#include <kolvex/listview/ListView.h>

using kx::container::EFormMode;
using kx::container::StoredForm;
using kx::listview::ListView;

namespace {

// Built from KX_SOURCE_DIR because the fixture changes the working folder before the form is
// loaded.
const std::filesystem::path kForm = std::filesystem::path(KX_SOURCE_DIR) / "testhost" / "frmTestHost.kxform";

// The test's own working folder, where the add-on keeps TestFile.dat.
class InFolder {
public:
    // The old folder is read in the initializer, before the body changes it. The working folder
    // belongs to the whole process, so it has to be put back for the tests that follow.
    explicit InFolder(const std::filesystem::path& p_s) : m_sBefore(std::filesystem::current_path()) {
        std::filesystem::current_path(p_s);
    }
    ~InFolder() { std::filesystem::current_path(m_sBefore); }
    // A copy would restore the old folder a second time, at the end of its own life.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_sBefore;
};

// "text|sub 1|sub 2|key" of each row.
std::vector<std::string> Rows(const ListView& p_lv) {
    std::vector<std::string> out;
    for (const auto& item : *p_lv.ListItems()) {
        // An empty sub-item shows as "||" and an empty key leaves "|" as the last character; the
        // row checks below rely on this.
        out.push_back(item->Text() + "|" + item->SubItems(1) + "|" + item->SubItems(2) + "|" + item->Key());
    }
    return out;
}

// "text key width alignment position" of each header, in creation order.
std::vector<std::string> Headers(const ListView& p_lv) {
    std::vector<std::string> out;
    // Headers are numbered from 1, in creation order; the position is printed separately because a
    // moved or parked column keeps its number.
    for (int32_t i = 1; i <= p_lv.ColumnHeaders()->Count(); ++i) {
        auto h = p_lv.ColumnHeaders()->Item(i);
        out.push_back(h->Text() + " " + h->Key() + " " + std::to_string(kx::RoundToLong(h->Width())) + " " +
                      std::to_string(h->Alignment()) + " " + std::to_string(h->Position()));
    }
    return out;
}

class HarnixForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The class has to be registered before Load, so that the stored form is created as a
        // frmTestHost and not merely as a plain form.
        m_loader.RegisterClass(kolvex::frmTestHost::kClassName,
                               [] { return std::make_shared<kolvex::frmTestHost>(); });
    }
    // Each call reads the stored file anew, so two runs in one test share nothing but what lies in
    // the working folder.
    std::unique_ptr<StoredForm> Load() { return StoredForm::Load(kForm, EFormMode::fmRun, m_loader); }

    // The order of these members matters: m_in needs the path of m_dir, and since members are
    // destroyed in reverse, the process leaves the folder before m_dir goes.
    kxtest::TempDir m_dir;
    InFolder m_in{m_dir.Path()};
    kx::headless::HeadlessBackend ui;
    kx::container::ClassLoader m_loader;
};

} // namespace

TEST_F(HarnixForm, TheFormListAndAddOnAsDesigned) {
    auto stored = Load();
    auto form = stored->GetForm();
    EXPECT_EQ(form->Name(), "frmTestHost");
    EXPECT_TRUE(std::dynamic_pointer_cast<kolvex::frmTestHost>(form));
    EXPECT_EQ(form->Caption(), "Harnix");
    EXPECT_EQ(form->BorderStyle(), 1); // fixed single
    EXPECT_EQ(form->MaxButton(), kx::vbFalse);
    EXPECT_EQ(form->MinButton(), kx::vbFalse);
    EXPECT_EQ(form->ClientWidth(), 5175);
    EXPECT_EQ(form->ClientHeight(), 3960);
    EXPECT_EQ(form->StartUpPosition(), 3);

    // The count is asserted first because the controls are then read by index: the list at 0, the
    // add-on at 1.
    ASSERT_EQ(form->Controls().size(), 2u);
    auto lv = form->ControlOf<ListView>("ListView1");
    ASSERT_TRUE(lv);
    EXPECT_EQ(form->Controls()[0], lv);
    // The list is as wide as the client area (5175) but 15 taller (3975 against 3960); these are
    // the designed numbers.
    EXPECT_EQ((std::vector<int32_t>{lv->Left(), lv->Top(), lv->Width(), lv->Height()}),
              (std::vector<int32_t>{0, 0, 5175, 3975}));
    EXPECT_EQ(lv->View(), kx::listview::lvwReport);
    EXPECT_EQ(Headers(*lv), (std::vector<std::string>{"Column1 _Cloumn1 1440 0 1", "Column2 Column2 1440 0 2",
                                                      "Column3 Column3 1440 0 3"}));

    // The add-on is reached through its property names only, so this test needs no header of its
    // class.
    kx::ObjectRef addOn = form->FindControl("QzListAddon1");
    ASSERT_TRUE(addOn);
    EXPECT_EQ(form->Controls()[1], addOn);
    EXPECT_EQ(addOn->TypeName(), "QzListAddon");
    EXPECT_EQ(kx::GetProperty(addOn, "Left").ToLong(), 720);
    EXPECT_EQ(kx::GetProperty(addOn, "Top").ToLong(), 1080);
    EXPECT_EQ(kx::GetProperty(addOn, "ListName").ToString(), "ListView1");
    EXPECT_EQ(kx::GetProperty(addOn, "IniFile").ToString(), "TestFile.dat");
    EXPECT_EQ(kx::GetProperty(addOn, "PathFromReg").ToBool(), kx::vbFalse);
    for (const char* popupText : {"PopupCaption", "PopupOkButton", "PopupCancelButton"}) {
        EXPECT_EQ(kx::GetProperty(addOn, popupText).ToString(), "") << popupText;
    }
    form->Unload();
}

TEST_F(HarnixForm, TheSampleRowsComeAfterTheAddOnAttachedAndInEveryRun) {
    // Used on both runs, so the second is held to the same shape as the first. With cells a, b and
    // c and no key a row reads "a|b|c|"; an empty b gives "a||c|" and an empty c gives "a|b||".
    auto rowsOf = [](const ListView& p_lv) {
        std::vector<std::string> rows = Rows(p_lv);
        EXPECT_EQ(rows.size(), 2u);
        for (const std::string& r : rows) {
            // A text in each of the three cells, and no key.
            EXPECT_EQ(r.find("||"), std::string::npos) << r;
            // An empty first cell would put the separator at the front. A row always holds three
            // separators, so front and back have a character to read.
            EXPECT_NE(r.front(), '|') << r;
            EXPECT_EQ(r.back(), '|') << r;
        }
        return rows;
    };

    std::vector<std::string> firstRows;
    {
        auto stored = Load();
        auto form = stored->GetForm();
        auto lv = form->ControlOf<ListView>("ListView1");
        kx::ObjectRef addOn = form->FindControl("QzListAddon1");
        ASSERT_TRUE(lv && addOn);
        // When the Load handler runs the add-on already holds its model, and the list is empty.
        int32_t rowsBefore = -1;
        // Starting at -1 tells a handler that never ran from one that found a count of 0.
        int32_t modelColumns = -1;
        // The form's own handler is kept and called last from the replacement, so both counts are
        // taken before it does its work. The replacement captures locals by reference and must not
        // run after this block.
        auto designed = form->OnLoad;
        form->OnLoad = [&] {
            rowsBefore = lv->ListItems()->Count();
            kx::Variant columns = kx::GetProperty(addOn, "Columns");
            modelColumns = columns.IsObject() ? kx::GetProperty(columns.ToObject(), "Count").ToLong() : 0;
            designed();
        };
        // Loading the stored form alone adds no rows; Show is what runs the Load handler.
        EXPECT_EQ(lv->ListItems()->Count(), 0);
        form->Show();
        EXPECT_EQ(rowsBefore, 0);
        EXPECT_EQ(modelColumns, 3);
        firstRows = rowsOf(*lv);
        EXPECT_NE(firstRows[0], firstRows[1]);

        // Column2 hidden, the others kept in order; the add-on saves this as the form ends.
        kx::ObjectRef columns = kx::GetProperty(addOn, "Columns").ToObject();
        // Visible flag and position for each column, taken with i - 1 because the add-on's columns
        // count from 1. Column1 and Column3 get places 1 and 2; in the next run they stand at
        // header positions 2 and 3, behind the parked Column2.
        const std::pair<kx::VBool, int32_t> layout[] = {{kx::vbTrue, 1}, {kx::vbFalse, 1}, {kx::vbTrue, 2}};
        for (int32_t i = 1; i <= 3; ++i) {
            kx::ObjectRef col = kx::CallMethod(columns, "Item", {kx::Variant(i)}).ToObject();
            kx::LetProperty(col, "Visible", kx::Variant::Boolean(layout[i - 1].first));
            kx::LetProperty(col, "Position", kx::Variant(layout[i - 1].second));
        }
        // Unload has to come before the file check, as it is what makes the add-on save. The block
        // then ends, so the second run can learn the layout only from the file.
        form->Unload();
    }
    // Without the file the second run would just show the designed layout, so the test stops here.
    ASSERT_TRUE(std::filesystem::exists(m_dir.Path() / "TestFile.dat"));

    auto stored = Load();
    auto form = stored->GetForm();
    form->Show();
    auto lv = form->ControlOf<ListView>("ListView1");
    // The hidden column is closed and parked at the left; its cells are still there.
    EXPECT_EQ(Headers(*lv), (std::vector<std::string>{"Column1 _Cloumn1 1440 0 2", "Column2 Column2 0 0 1",
                                                      "Column3 Column3 1440 0 3"}));
    // Column2's cells are the first sub-items, so equal rows prove that hiding the column did not
    // empty them.
    EXPECT_EQ(rowsOf(*lv), firstRows);
    form->Unload();
    EXPECT_NO_THROW(ui.Verify());
}
