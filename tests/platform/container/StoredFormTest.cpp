/*
 * Exercises the loading and storing of form files: StoredForm::Load reads JSON text, checks it and
 * builds the form and its controls through a ClassLoader, and Save writes changes back in design
 * mode. Attacher plays a user control and logs the calls it receives, so tests can compare their
 * order. TestHostForm plays the form class of a host program. The fixture registers both with the
 * loader and supplies a headless user interface and a folder. A typical test writes a file, loads
 * it, changes the objects and then reads the file's text or loads it again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "tests/support/ReportedErrors.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using namespace kx::container;
using kx::listview::ListView;

namespace {

// Counts Initialize calls over all instances, so a test can tell that a refused file created no
// user control. It is global because no instance is reachable after a failed load; SetUp sets it
// back to 0.
int g_nInitialized = 0;

// A user control with two stored properties that it finds its list by.
class Attacher : public UserControl {
public:
    Attacher() : UserControl("Attacher") {}
    std::vector<std::string> aLife;
    std::string sListName;
    int32_t nFileKey = 0;
    bool bPathFromReg = false;
    // Makes WriteProperties raise an error halfway, after ListName is already in the bag.
    bool bFailWrite = false;
    // Holds "True" when the parent form has the member, or "error" and the number when the call
    // fails.
    std::string sParentRunMode;
    std::shared_ptr<ListView> oList;

protected:
    void Initialize() override {
        ++g_nInitialized;
        aLife.push_back("Initialize");
    }
    void ReadProperties(PropertyBag& p_bag) override {
        aLife.push_back(std::string("ReadProperties:") + (UserMode() ? "run" : "design"));
        sListName = p_bag.ReadProperty("ListName", "").ToString();
        nFileKey = p_bag.ReadProperty("FileKey").ToLong();
        // ToBool gives -1 or 0, so the test is for non-zero and not for 1.
        bPathFromReg = p_bag.ReadProperty("PathFromReg", false).ToBool() != 0;
        // The form is reached through the parent's first control, so the parent must already hold
        // one. The type name is checked before the static cast, which does no check of its own.
        for (const auto& c : ParentControls()->Item(0)->ParentForm()->Controls()) {
            if (c->TypeName() == "ListView" && c->Name() == sListName) {
                oList = std::static_pointer_cast<ListView>(c);
            }
        }
        // Must not leave the control dirty: the run-mode test expects IsDirty to be false after
        // loading.
        PropertyChanged("IniFile"); // a setter signalling while loading
        try {
            // A call by name fails with an AutomationError on a form without this member. Catching
            // it here keeps the load going and records the number.
            sParentRunMode = kx::CallMethod(Parent(), "IsKxControlInRunMode").ToString();
        } catch (const kx::AutomationError& e) {
            sParentRunMode = "error " + std::to_string(e.Number());
        }
    }
    void WriteProperties(PropertyBag& p_bag) override {
        aLife.push_back("WriteProperties");
        p_bag.WriteProperty("ListName", sListName);
        if (bFailWrite) {
            // By now ListName is in the bag. A store that used the bag as it stands would lose
            // FileKey and PathFromReg.
            kx::RaiseRunTime(kx::rteDiskFull, "", "QzListAddon");
        }
        p_bag.WriteProperty("FileKey", nFileKey);
        p_bag.WriteProperty("PathFromReg", bPathFromReg);
    }
    void Show() override {
        aLife.push_back("Show");
        // Only in design mode does the control take its own size, and once it is 550 wide a
        // further Show changes nothing.
        if (!UserMode() && Width() != 550) {
            SetWidth(550);
            SetHeight(550);
        }
    }
    void Terminate() override { aLife.push_back("Terminate"); }
    const kx::MemberTable& Members() const override {
        // Built once, at the first call, from the base members alone; the control adds none of its
        // own.
        static const kx::MemberTable table{UserControlMembers(), {}};
        return table;
    }
};

// The list comes before the add-on that names it. IniFile is a property that Attacher never reads
// from the bag or writes to it, so it shows whether a store replaces or keeps the stored set.
const char* const kHostForm = R"({
  "format": "kolvex-form/1", "class": "Form", "name": "frmTestHost",
  "settings": { "Caption": "Harnix", "BorderStyle": 1, "MaxButton": false, "MinButton": false,
                "ClientWidth": 5175, "ClientHeight": 3960, "StartUpPosition": 3 },
  "controls": [
    { "class": "ListView", "name": "ListView1",
      "settings": { "Left": 0, "Top": 0, "Width": 5175, "Height": 3975, "View": "report" },
      "columnHeaders": [
        { "Text": "Column1", "Key": "_Cloumn1", "Width": 1440, "Alignment": 0 },
        { "Text": "Column2", "Key": "Column2", "Width": 1440, "Alignment": 0 },
        { "Text": "Column3", "Key": "Column3", "Width": 1440, "Alignment": 0 } ] },
    { "class": "Test.Attacher", "name": "QzListAddon1",
      "settings": { "Left": 720, "Top": 1080 },
      "properties": { "ListName": "ListView1", "IniFile": "TestFile.dat", "FileKey": 1, "PathFromReg": false } } ] }
)";

// The host's own form class: a member the add-on asks late-bound, and a Load handler.
class TestHostForm : public kx::forms::Form {
public:
    // The handler is set before any control is added, so the count it records shows that Load
    // comes after the controls are in place.
    TestHostForm() : Form("frmTestHost") {
        OnLoad = [this] { aLoadedWith.push_back(Controls().size()); };
    }
    std::vector<size_t> aLoadedWith; // the number of controls at each Load

protected:
    const kx::MemberTable& Members() const override {
        using B = kx::Bind<TestHostForm>;
        // The form's usual members plus one method that answers true in either mode, so its answer
        // differs from UserMode in design mode.
        static const kx::MemberTable table{FormMembers(),
                                           {B::Method("IsKxControlInRunMode", [](TestHostForm&) { return true; })}};
        return table;
    }
};

class StoredFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered names need no library: the loader calls these factories for the class names
        // used in the files.
        m_loader.RegisterClass("Test.Attacher", [] { return std::make_shared<Attacher>(); });
        m_loader.RegisterClass("frmTestHost", [] { return std::make_shared<TestHostForm>(); });
        g_nInitialized = 0;
    }
    // Declared first, so the backend exists before the loader and is destroyed after it; forms
    // local to a test are gone by then too.
    kx::headless::HeadlessBackend m_ui;
    TempDir m_dir;
    ClassLoader m_loader;
};

} // namespace

TEST_F(StoredFormTest, RunModeCreatesTheControlsAndHandsOverTheStoredProperties) {
    auto path = m_dir.Write("frmTestHost.kxform", kHostForm);
    auto sf = StoredForm::Load(path, EFormMode::fmRun, m_loader);
    auto form = sf->GetForm();
    EXPECT_EQ(form->Caption(), "Harnix");
    EXPECT_EQ(form->BorderStyle(), kx::forms::vbFixedSingle);
    EXPECT_EQ(form->MaxButton(), kx::vbFalse);
    ASSERT_EQ(form->Controls().size(), 2u);
    auto lv = form->ControlOf<ListView>("ListView1");
    ASSERT_TRUE(lv);
    EXPECT_EQ(lv->View(), kx::listview::lvwReport);
    EXPECT_EQ(lv->Height(), 3975);
    ASSERT_EQ(lv->ColumnHeaders()->Count(), 3);
    EXPECT_EQ(lv->ColumnHeaders()->Item(1)->Key(), "_Cloumn1");
    EXPECT_EQ(lv->ColumnHeaders()->Item(3)->Width(), 1440.0f);
    auto addon = form->ControlOf<Attacher>("QzListAddon1");
    ASSERT_TRUE(addon);
    // Show is missing here: in run mode it waits for form->Show, while design mode calls it during
    // Load.
    EXPECT_EQ(addon->aLife, (std::vector<std::string>{"Initialize", "ReadProperties:run"}));
    EXPECT_EQ(addon->oList, lv); // the list existed when its properties were handed over
    EXPECT_EQ(addon->nFileKey, 1);
    EXPECT_EQ(addon->Left(), 720);
    EXPECT_FALSE(addon->IsDirty());
    form->Show();
    EXPECT_EQ(addon->aLife.back(), "Show");
    EXPECT_THROW(sf->Save(), kx::AutomationError); // stored only in design mode
    form->Unload();
    EXPECT_EQ(addon->aLife.back(), "Terminate");
}

TEST_F(StoredFormTest, DesignModeRoundTrip) {
    auto path = m_dir.Write("frmTestHost.kxform", kHostForm);
    {
        auto sf = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
        auto addon = sf->GetForm()->ControlOf<Attacher>("QzListAddon1");
        EXPECT_EQ(addon->aLife, (std::vector<std::string>{"Initialize", "ReadProperties:design", "Show"}));
        // Changed without PropertyChanged, and still stored: Save calls WriteProperties whether or
        // not the control has signalled a change.
        addon->nFileKey = 9;
        sf->GetForm()->SetCaption("Harnix 2");
        sf->Save();
        EXPECT_EQ(addon->aLife.back(), "WriteProperties");
    }
    // Nothing but the form file is left in the folder.
    size_t files = 0;
    // A helper file left behind by Save would raise the count to 2.
    for (const auto& f : std::filesystem::directory_iterator(m_dir.Path())) {
        (void)f;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    nlohmann::json doc = nlohmann::json::parse(ReadText(path));
    EXPECT_EQ(doc["settings"]["Caption"], "Harnix 2");
    EXPECT_EQ(doc["controls"][0]["settings"]["View"], "report"); // unchanged values keep their text
    // The set is replaced as a whole by what WriteProperties gave, so IniFile, which it does not
    // write, is gone.
    EXPECT_EQ(doc["controls"][1]["properties"],
              nlohmann::json({{"ListName", "ListView1"}, {"FileKey", 9}, {"PathFromReg", false}}));
    // The designer's first show sized it: the control's own doing, no change to store.
    EXPECT_FALSE(doc["controls"][1]["settings"].contains("Width"));
    EXPECT_EQ(doc["controls"][0]["columnHeaders"].size(), 3u);

    // Loading what was stored gives the same form, and storing it again changes nothing.
    std::string first = ReadText(path);
    auto again = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
    EXPECT_EQ(again->GetForm()->ControlOf<Attacher>("QzListAddon1")->nFileKey, 9);
    again->Save();
    EXPECT_EQ(ReadText(path), first);
}

// A form as a person spells it: its own member order, spacing, number and escape spellings.
// Storing it changes the text of what changed and nothing else.
TEST_F(StoredFormTest, AStoreKeepsTheFilesSpellingAndChangesOnlyWhatChanged) {
    const std::string spelled = R"({ "name": "frmTestHost",   "format": "kolvex-form/1", "class": "Form",
  "settings": { "Caption": "H\u0061rnix", "ClientWidth": 5175,
                "ClientHeight": 3960 },
  "controls": [
    { "name": "ListView1", "class": "ListView",
      "settings": { "Left": 0, "Top": 0, "Width": 5175, "Height": 3975, "View": "report" },
      "columnHeaders": [
        { "Text": "Column1", "Key": "_Cloumn1", "Width": 1440, "Alignment": 0 },
        { "Key": "Column2", "Text": "Column2", "Width": 1.44e3, "Alignment": 0 } ] },
    { "class": "Test.Attacher", "name": "QzListAddon1",
      "settings": { "Left": 720, "Top": 1.08e3 },
      "properties": { "PathFromReg": false, "FileKey": 1, "ListName": "ListView1" } } ] }
)";
    struct Case {
        const char* sChange;
        std::function<void(StoredForm&)> fnChange;
        std::vector<std::pair<std::string, std::string>> aReplaced; // in the file's text
    };
    const Case cases[] = {
        {"nothing", [](StoredForm&) {}, {}},
        {"a property", [](StoredForm& p_sf) { p_sf.GetForm()->ControlOf<Attacher>("QzListAddon1")->nFileKey = 9; },
         {{R"("FileKey": 1)", R"("FileKey": 9)"}}},
        {"the caption", [](StoredForm& p_sf) { p_sf.GetForm()->SetCaption("Harnix 2"); },
         {{R"("H\u0061rnix")", R"("Harnix 2")"}}},
        {"the control's place", [](StoredForm& p_sf) { p_sf.GetForm()->ControlOf<Attacher>("QzListAddon1")->SetLeft(800); },
         {{R"("Left": 720)", R"("Left": 800)"}}},
        {"a size the file did not give", [](StoredForm& p_sf) {
             // The control's own 550 by 550 came with its first show and is not stored. Only the
             // height differs from that, so Height is added after Top and Width stays out.
             p_sf.GetForm()->ControlOf<Attacher>("QzListAddon1")->SetHeight(900);
         },
         {{R"("Top": 1.08e3 })", R"("Top": 1.08e3, "Height": 900 })"}}},
        {"a header's width", [](StoredForm& p_sf) {
             p_sf.GetForm()->ControlOf<ListView>("ListView1")->ColumnHeaders()->Item(2)->SetWidth(2000);
         },
         {{R"("Width": 1.44e3)", R"("Width": 2000)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sChange);
        auto path = m_dir.Write("Spelled.kxform", spelled);
        auto sf = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
        c.fnChange(*sf);
        sf->Save();
        // The expected text is the original with the row's replacements, so the comparison covers
        // each byte left alone as well.
        std::string expected = spelled;
        for (const auto& [before, after] : c.aReplaced) {
            // Without this check a pair that matches nothing would pass npos to replace, which
            // throws std::out_of_range and ends the test without naming the pair.
            ASSERT_NE(expected.find(before), std::string::npos) << before;
            expected.replace(expected.find(before), before.size(), after);
        }
        EXPECT_EQ(ReadText(path), expected);
        sf->Save(); // and again: nothing more changed
        EXPECT_EQ(ReadText(path), expected);
    }
}

TEST_F(StoredFormTest, AFormMayBeOfAClassTheHostRegistered) {
    std::string text = kHostForm;
    // 15 is the length of the text "class": "Form" with its quotes. find stops at the first match,
    // which is the form's own class; the controls' classes come later.
    text.replace(text.find(R"("class": "Form")"), 15, R"("class": "frmTestHost")");
    auto path = m_dir.Write("frmTestHost.kxform", text);
    auto sf = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
    auto host = std::dynamic_pointer_cast<TestHostForm>(sf->GetForm());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->Caption(), "Harnix"); // the file's settings apply to the host's form
    auto addon = host->ControlOf<Attacher>("QzListAddon1");
    EXPECT_EQ(addon->sParentRunMode, "True"); // the host's member, asked while loading, even in design mode
    host->Show();
    // One entry means Load ran once, and 2 means both controls were there.
    EXPECT_EQ(host->aLoadedWith, (std::vector<size_t>{2}));
    sf->Save();
    EXPECT_EQ(nlohmann::json::parse(ReadText(path))["class"], "frmTestHost");

    // A plain form has no such member: the add-on falls back to its ambient UserMode.
    auto plain = StoredForm::Load(m_dir.Write("plain.kxform", kHostForm), EFormMode::fmRun, m_loader);
    EXPECT_EQ(plain->GetForm()->ControlOf<Attacher>("QzListAddon1")->sParentRunMode,
              "error " + std::to_string(kx::rteNoSuchMember));
}

TEST_F(StoredFormTest, AStoredFormLoadedAgainIsAsTheFileDescribesIt) {
    const char* const text = R"({"format": "kolvex-form/1", "class": "Form", "name": "frmFieldChooser",
      "controls": [
        { "class": "ListView", "name": "lvColumns", "settings": { "View": "report", "Checkboxes": true },
          "columnHeaders": [ { "Text": "Name", "Key": "n", "Width": 1500 }, { "Text": "Size", "Key": "s" } ] },
        { "class": "TextBox", "name": "txtWidth", "settings": { "Text": "1440" } } ] })";
    auto sf = StoredForm::Load(m_dir.Write("f.kxform", text), EFormMode::fmRun, m_loader);
    auto form = sf->GetForm();
    auto lv = form->ControlOf<ListView>("lvColumns");
    auto txt = form->ControlOf<kx::forms::TextBox>("txtWidth");
    lv->ListItems()->Add("~1", "the code put this row here"); // before the first load: not designed
    // Runs at each load, so its row may come back after Unload while the row above may not.
    form->OnLoad = [&] { lv->ListItems()->Add("~2", "Load's own row"); };
    form->Show();
    // Column 2 goes to place 1 and column 1 to place 2, column 1's width drops from 1500 to 900,
    // and the text changes; Unload must undo all of it.
    m_ui.User().DragHeader(*lv, 2, 1);
    m_ui.User().DragDivider(*lv, 1, {900.0f});
    m_ui.User().Type(*txt, "720");
    form->Unload();
    ASSERT_EQ(lv->ColumnHeaders()->Count(), 2);
    EXPECT_EQ(lv->ColumnHeaders()->Item(1)->Position(), 1);
    EXPECT_EQ(lv->ColumnHeaders()->Item(1)->Width(), 1500.0f);
    EXPECT_EQ(lv->ListItems()->Count(), 0);
    EXPECT_EQ(txt->Text(), "1440");
    // The second Show loads the form again: the handler adds ~2 once more, and ~1 stays away, so
    // the count is 1, not 2.
    form->Show();
    EXPECT_EQ(lv->ListItems()->Count(), 1);
    EXPECT_EQ(lv->ListItems()->Item(1)->Key(), "~2");
}

TEST_F(StoredFormTest, AFailingWritePropertiesKeepsWhatTheFileHeldAndStoresTheRest) {
    auto path = m_dir.Write("frmTestHost.kxform", kHostForm);
    // Collects the errors that Save reports; Save itself does not throw when one control fails.
    kxtest::ReportedErrors reported;
    auto sf = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
    auto addon = sf->GetForm()->ControlOf<Attacher>("QzListAddon1");
    addon->bFailWrite = true;
    addon->sListName = "Elsewhere";
    // Makes the control dirty, so that the flag can be seen to survive the failed store.
    addon->PropertyChanged("ListName");
    sf->GetForm()->SetCaption("Harnix 2");
    sf->Save();
    nlohmann::json doc = nlohmann::json::parse(ReadText(path));
    EXPECT_EQ(doc["settings"]["Caption"], "Harnix 2");
    // The comparison is with the original text's properties, so ListName is still ListView1 and
    // even IniFile is there.
    EXPECT_EQ(doc["controls"][1]["properties"],
              nlohmann::json::parse(kHostForm)["controls"][1]["properties"]); // nothing half written
    EXPECT_TRUE(addon->IsDirty());
    ASSERT_EQ(reported.aReports.size(), 1u);
    EXPECT_EQ(reported.aReports[0].sWhere, "storing QzListAddon1 on frmTestHost");
    EXPECT_EQ(reported.aReports[0].nNumber, kx::rteDiskFull);

    addon->bFailWrite = false; // the next store succeeds
    sf->Save();
    EXPECT_EQ(nlohmann::json::parse(ReadText(path))["controls"][1]["properties"]["ListName"], "Elsewhere");
    EXPECT_FALSE(addon->IsDirty());
    EXPECT_EQ(reported.aReports.size(), 1u);
}

TEST_F(StoredFormTest, MovedAndHiddenHeadersAreStoredAndRestored) {
    auto path = m_dir.Write("f.kxform", kHostForm);
    {
        auto sf = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
        auto lv = sf->GetForm()->ControlOf<ListView>("ListView1");
        // Width 0 hides the column and must be stored as a value, not taken as absent. Moving
        // column 2 to place 1 pushes column 1 to place 2.
        lv->ColumnHeaders()->Item(2)->SetWidth(0.0f);
        lv->ColumnHeaders()->Item(2)->SetPosition(1);
        sf->Save();
    }
    auto sf = StoredForm::Load(path, EFormMode::fmRun, m_loader);
    auto lv = sf->GetForm()->ControlOf<ListView>("ListView1");
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Position(), 1);
    EXPECT_EQ(lv->ColumnHeaders()->Item(1)->Position(), 2);
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Width(), 0.0f);
}

TEST_F(StoredFormTest, AFrameCarriesItsOwnControls) {
    auto path =
        m_dir.Write("f.kxform", R"({"format": "kolvex-form/1", "class": "Form", "name": "ppColumnHeaders",
      "controls": [ { "class": "Frame", "name": "frmVisible", "settings": { "Caption": "Columns Visible" },
        "controls": [ { "class": "ListView", "name": "lvColumns", "settings": { "View": "list", "Checkboxes": true } },
                      { "class": "TextBox", "name": "txtWidth" } ] },
        { "class": "Label", "name": "lblIndex", "settings": { "Caption": "Index:" } } ] })");
    auto sf = StoredForm::Load(path, EFormMode::fmRun, m_loader);
    auto form = sf->GetForm();
    std::vector<std::string> names;
    for (const auto& c : form->Controls()) {
        names.push_back(c->Name());
    }
    // Controls lists the nested ones flat, the frame followed by its contents, in file order;
    // OwnControls gives just the frame's two.
    EXPECT_EQ(names, (std::vector<std::string>{"frmVisible", "lvColumns", "txtWidth", "lblIndex"}));
    auto frame = form->ControlOf<kx::forms::Frame>("frmVisible");
    EXPECT_EQ(frame->OwnControls().size(), 2u);
    EXPECT_EQ(form->ControlOf<ListView>("lvColumns")->Checkboxes(), kx::vbTrue);
}

TEST_F(StoredFormTest, AMalformedFileIsOneClearErrorAndCreatesNothing) {
    struct Case {
        const char* sWhat;
        std::string sText;
        std::string sPlace;   // expected in the message
        std::string sProblem; // expected in the message
    };
    // A valid user control at index 0, ahead of the faulty one at index 1. Building controls while
    // still checking would initialize it and raise the counter.
    const std::string addon = R"({ "class": "Test.Attacher", "name": "A1", "properties": { "FileKey": 1 } })";
    auto form = [&](const std::string& p_sControls) {
        return R"({"format": "kolvex-form/1", "class": "Form", "name": "frm", "controls": [)" + addon + "," +
               p_sControls + "]}";
    };
    const Case cases[] = {
        {"syntax", "{\n  \"format\": \"kolvex-form/1\",\n  \"class\" \"Form\"\n}", "line 3, column",
         "syntax error"},
        {"top-level typo", R"({"format": "kolvex-form/1", "class": "Form", "name": "f", "contrls": []})",
         "at /:", "unknown member \"contrls\""},
        {"format", R"({"format": "kolvex-form/2", "class": "Form", "name": "f"})", "at /format",
         "kolvex-form/1"},
        {"no name", R"({"format": "kolvex-form/1", "class": "Form"})", "at /:", "\"name\" is missing"},
        {"control member", form(R"({ "class": "Label", "name": "l", "setings": {} })"),
         "at /controls/1:", "unknown member \"setings\""},
        {"setting", form(R"({ "class": "Label", "name": "l", "settings": { "Widht": 5 } })"),
         "at /controls/1/settings/Widht", "unknown setting \"Widht\""},
        {"setting value", form(R"({ "class": "ListView", "name": "l", "settings": { "View": "diagonal" } })"),
         "at /controls/1/settings/View", "Type mismatch"},
        {"class", form(R"({ "class": "Nowhere.Thing", "name": "x" })"), "at /controls/1/class",
         "Nowhere.Thing"},
        {"class as path", form(R"({ "class": "../lib/x", "name": "x" })"), "at /controls/1/class",
         "is not a class name"},
        {"same name", form(R"({ "class": "Label", "name": "A1" })"), "at /controls/1/name", "\"A1\""},
        {"headers on a label", form(R"({ "class": "Label", "name": "l", "columnHeaders": [] })"),
         "at /controls/1/columnHeaders", "only a list view"},
        {"header member",
         form(R"({ "class": "ListView", "name": "l", "columnHeaders": [ { "Txt": "a" } ] })"),
         "at /controls/1/columnHeaders/0", "unknown member \"Txt\""},
        {"positions",
         form(
             R"({ "class": "ListView", "name": "l", "columnHeaders": [ { "Position": 2 }, { "Position": 2 } ] })"),
         "at /controls/1/columnHeaders", "1 to 2"},
        {"user control setting",
         form(R"({ "class": "Test.Attacher", "name": "A2", "settings": { "ListName": "x" } })"),
         "at /controls/1/settings/ListName", "\"properties\""},
        {"member twice", form(R"({ "class": "Label", "name": "l", "settings": { "Left": 1, "Left": 2 } })"),
         "at /controls/1/settings/Left", "appears twice"},
        {"property type", form(R"({ "class": "Test.Attacher", "name": "A2", "properties": { "x": [1] } })"),
         "at /controls/1/properties/x", "expected"},
        {"form class unknown", R"({"format": "kolvex-form/1", "class": "frmNowhere", "name": "frmNowhere"})",
         "at /class", "a form class the host registered"},
        {"form class of a library", R"({"format": "kolvex-form/1", "class": "Kolvex.Form", "name": "f"})",
         "at /class", "a form class the host registered"},
        {"form class not a form", R"({"format": "kolvex-form/1", "class": "Test.Attacher", "name": "f"})",
         "at /class", "is not a form"},
        {"form class of another name", R"({"format": "kolvex-form/1", "class": "frmTestHost", "name": "frmX"})",
         "at /name", "makes the form frmTestHost, not frmX"},
    };
    for (const Case& c : cases) {
        auto path = m_dir.Write("bad.kxform", c.sText);
        // SetUp resets it once a test, but this loop needs it fresh for each row.
        g_nInitialized = 0;
        try {
            StoredForm::Load(path, EFormMode::fmRun, m_loader);
            // ADD_FAILURE records the failure and goes on, so one accepted row does not hide the
            // others.
            ADD_FAILURE() << c.sWhat << ": no error";
        } catch (const kx::AutomationError& e) {
            // Each row gives the same number, even the unknown class, which Resolve alone would
            // report as kCannotCreateObject.
            EXPECT_EQ(e.Number(), kInvalidFileFormat) << c.sWhat << ": " << e.Description();
            EXPECT_NE(e.Description().find(path.string()), std::string::npos)
                << c.sWhat << ": " << e.Description();
            EXPECT_NE(e.Description().find(c.sPlace), std::string::npos)
                << c.sWhat << ": " << e.Description();
            EXPECT_NE(e.Description().find(c.sProblem), std::string::npos)
                << c.sWhat << ": " << e.Description();
        }
        EXPECT_EQ(g_nInitialized, 0) << c.sWhat; // no user control came to life
    }
}

TEST_F(StoredFormTest, AMissingFileIsFileNotFound) {
    try {
        StoredForm::Load(m_dir.Path() / "none.kxform", EFormMode::fmRun, m_loader);
        // Reached only when Load does not throw; FAIL then leaves the test.
        FAIL();
    } catch (const kx::AutomationError& e) {
        // A missing file has its own number, apart from that of a malformed one.
        EXPECT_EQ(e.Number(), kx::rteFileNotFound);
        EXPECT_NE(e.Description().find("none.kxform"), std::string::npos);
    }
}
