/*
 * Tests user controls, the property bags they are saved in and the property sheet that edits them,
 * all against a headless backend. Control classes write their life calls into a list, so a test
 * can place one on a form, raise its events by hand and compare the order that came out. Endings
 * are driven through the form, by unloading, closing or releasing it, and errors raised there are
 * looked for in a reporter or on stderr. The sheet tests share a fixture whose pages write to one
 * log. Their user input is a script that must be registered before the modal Show that runs it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ErrorOf.h"
#include "tests/support/ReportedErrors.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/PropertyBag.h>
#include <kolvex/container/PropertySheet.h>
#include <kolvex/container/UserControl.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using namespace kx::container;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kxtest::ErrorOf;

namespace {

// A user control that writes down its life and keeps two stored properties.
class Probe : public UserControl {
public:
    Probe() : UserControl("Probe") {}
    // Calls in the order they arrived; tests compare the whole list, so a missing, extra or
    // misplaced call fails.
    std::vector<std::string> aLife;
    std::string sCaption;
    int32_t nKey = 0;

    // The run-mode test the add-on uses: the parent's answer, else the ambient UserMode.
    bool RunMode() {
        try {
            // The call goes by name because a parent need not have this member. ToBool gives a
            // number, hence the comparison with 0.
            return kx::CallMethod(Parent(), "IsKxControlInRunMode").ToBool() != 0;
        } catch (const kx::AutomationError&) {
            // Any automation error from the call ends up here, not just the one for a missing
            // member.
            return UserMode();
        }
    }

protected:
    void Initialize() override { aLife.push_back("Initialize"); }
    void ReadProperties(PropertyBag& p_bag) override {
        aLife.push_back("ReadProperties");
        sCaption = p_bag.ReadProperty("Caption", "default caption").ToString();
        // Without a default, a missing FileKey comes back empty and turns into 0.
        nKey = p_bag.ReadProperty("FileKey").ToLong();
    }
    void WriteProperties(PropertyBag& p_bag) override {
        aLife.push_back("WriteProperties");
        p_bag.WriteProperty("Caption", sCaption);
        p_bag.WriteProperty("FileKey", nKey);
    }
    void Show() override {
        aLife.push_back("Show");
        // The new size leaves a trace outside the list: a width of 550 afterwards shows that this
        // ran.
        SetWidth(550);
        SetHeight(550);
    }
    void Terminate() override { aLife.push_back("Terminate"); }
    // Adds no members of its own to those of UserControl. The table is built on the first call and
    // shared by all probes.
    const kx::MemberTable& Members() const override {
        static const kx::MemberTable table{UserControlMembers(), {}};
        return table;
    }
};

// A host form with the optional run-mode member.
class HostForm : public kx::forms::Form {
public:
    HostForm() : Form("frmHost") {}
    bool bRunMode = false;

protected:
    // Extends the form's table, which is what lets CallMethod find the run-mode member by name.
    // The lambda reads bRunMode at the time of the call, so a test can flip the flag between two
    // calls.
    const kx::MemberTable& Members() const override {
        using B = kx::Bind<HostForm>;
        static const kx::MemberTable table{
            FormMembers(), {B::Method("IsKxControlInRunMode", [](HostForm& f) { return f.bRunMode; })}};
        return table;
    }
};

} // namespace

TEST(PropertyBag, AReadGivesTheStoredValueElseTheDefault) {
    PropertyBag bag;
    EXPECT_EQ(bag.ReadProperty("IniFile", "").ToString(), "");
    EXPECT_TRUE(bag.ReadProperty("FileKey").IsEmpty()); // no default: empty, which reads as 0
    EXPECT_EQ(bag.ReadProperty("FileKey").ToLong(), 0);
    bag.WriteProperty("FileKey", int32_t{7});
    bag.WriteProperty("PathFromReg", false);
    EXPECT_EQ(bag.ReadProperty("filekey", int32_t{1}).ToLong(), 7); // names without regard to case
    // A stored false must win over the default true; a bag that took false for "not there" would
    // fail here.
    EXPECT_EQ(bag.ReadProperty("PathFromReg", true).ToBool(), kx::vbFalse);
    // The 7 stored above must go as well. If the write were merely skipped, the bag would still
    // contain FileKey.
    bag.WriteProperty("FileKey", int32_t{0}, kx::Variant(int32_t{0})); // equal to its default: not stored
    EXPECT_FALSE(bag.Contains("FileKey"));
    // An object is refused as a value, here a second bag.
    EXPECT_EQ(ErrorOf([&] { bag.WriteProperty("Obj", kx::Variant(std::make_shared<PropertyBag>())); }),
              kx::rteInvalidPropertyValue);
}

TEST(UserControl, LifeRunsInOrderAndEndsWithTheForm) {
    HeadlessBackend ui;
    auto form = std::make_shared<HostForm>();
    auto probe = std::make_shared<Probe>();
    form->Place(probe, "Probe1");
    probe->RaiseInitialize();
    PropertyBag stored;
    stored.WriteProperty("FileKey", int32_t{7});
    probe->RaiseReadProperties(stored);
    // The stored bag holds just FileKey, so the caption has to come from the default given in
    // ReadProperties.
    EXPECT_EQ(probe->sCaption, "default caption");
    EXPECT_EQ(probe->nKey, 7);
    form->Show();
    // A fresh bag, so the 7 found in it can only have come from the probe's nKey.
    PropertyBag out;
    probe->RaiseWriteProperties(out);
    EXPECT_EQ(out.ReadProperty("FileKey").ToLong(), 7);
    form->Unload();
    EXPECT_EQ(probe->aLife, (std::vector<std::string>{"Initialize", "ReadProperties", "Show",
                                                      "WriteProperties", "Terminate"}));
    EXPECT_EQ(probe->Width(), 550);
    // Nothing after Terminate, and Terminate only once.
    EXPECT_NE(ErrorOf([&] { probe->RaiseWriteProperties(out); }), 0);
    // Raising it again by hand is harmless: no error, and the list stays at five entries.
    probe->RaiseTerminate();
    EXPECT_EQ(probe->aLife.size(), 5u);
}

namespace {
// A probe whose Terminate fails, as a layout save to a read-only file would.
class FailingProbe : public Probe {
protected:
    // The base goes first so that "Terminate" is in the list before the error leaves; the tests
    // check for that entry on failing probes too.
    void Terminate() override {
        Probe::Terminate();
        kx::RaiseRunTime(kx::rtePathFileAccess, "the layout file is read-only", "QzListAddon");
    }
};
} // namespace

TEST(UserControl, AFailingTerminateNeitherStopsTheUnloadNorTheOtherControls) {
    // fnEnd takes the pointer by reference because one case resets the test's own pointer to
    // destroy the form.
    struct Case {
        const char* sHow;
        std::function<void(std::shared_ptr<HostForm>&)> fnEnd;
    };
    const Case cases[] = {
        {"Unload", [](std::shared_ptr<HostForm>& f) { EXPECT_TRUE(f->Unload()); }},
        {"close box", [](std::shared_ptr<HostForm>& f) { f->UserClose(); }},
        {"released while loaded", [](std::shared_ptr<HostForm>& f) { f.reset(); }},
    };
    for (const Case& c : cases) {
        // Backend and reporter are new for each case, so the reports of one ending are not counted
        // in the next.
        HeadlessBackend ui;
        kxtest::ReportedErrors reported;
        auto form = std::make_shared<HostForm>();
        // The failing probes stand between two good ones: the last one shows that earlier failures
        // do not cut the round short, and two in a row show that each gets its own report. The
        // vector keeps the probes alive for the checks after the form is gone.
        std::vector<std::shared_ptr<Probe>> probes{std::make_shared<Probe>(), std::make_shared<FailingProbe>(),
                                                   std::make_shared<FailingProbe>(), std::make_shared<Probe>()};
        for (size_t i = 0; i < probes.size(); ++i) {
            // Names count from 1, so the failing probes at indexes 1 and 2 are the Probe2 and
            // Probe3 named in the reports.
            form->Place(probes[i], "Probe" + std::to_string(i + 1));
            probes[i]->RaiseInitialize();
        }
        form->Show();
        c.fnEnd(form);
        // Null in the released case, where no form is left to ask.
        if (form) {
            EXPECT_FALSE(form->IsLoaded()) << c.sHow;
            EXPECT_FALSE(ui.IsLoaded(*form)) << c.sHow;
        }
        for (const auto& p : probes) {
            EXPECT_TRUE(p->IsTerminated()) << c.sHow << " " << p->Name();
            EXPECT_EQ(p->aLife.back(), "Terminate") << c.sHow;
        }
        // An ASSERT, since the checks below index into the reports and must not run on a shorter
        // list.
        ASSERT_EQ(reported.aReports.size(), 2u) << c.sHow;
        EXPECT_EQ(reported.aReports[0].sWhere, "closing Probe2 on frmHost");
        EXPECT_EQ(reported.aReports[1].sWhere, "closing Probe3 on frmHost");
        EXPECT_EQ(reported.aReports[0].nNumber, kx::rtePathFileAccess);
        EXPECT_EQ(reported.aReports[0].sDescription, "the layout file is read-only");
    }
}

TEST(UserControl, WithoutAReporterTheErrorIsWrittenOnStderr) {
    HeadlessBackend ui;
    // Builds a form that is never shown. Releasing it must still terminate the control, which has
    // been initialized.
    auto failingForm = [] {
        auto f = std::make_shared<HostForm>();
        auto probe = std::make_shared<FailingProbe>();
        f->Place(probe, "QzListAddon1");
        probe->RaiseInitialize();
        return f;
    };
    auto form = failingForm();
    // Capturing has to start before the reset, because the message is written while the form is
    // being destroyed.
    testing::internal::CaptureStderr();
    form.reset();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("closing QzListAddon1 on frmHost failed: error 75 (QzListAddon): the layout file "
                       "is read-only"),
              std::string::npos)
        << err;

    // A reporter that fails itself falls back to stderr too.
    kx::forms::ErrorReporter previous = kx::forms::SetErrorReporter(
        [](const std::string&, const kx::AutomationError&) { throw std::runtime_error("no window"); });
    auto again = failingForm();
    testing::internal::CaptureStderr();
    again.reset();
    err = testing::internal::GetCapturedStderr();
    // The reporter outlives the form it was set for, so the previous one is put back before the
    // check; otherwise later tests would run with the throwing one.
    kx::forms::SetErrorReporter(std::move(previous));
    EXPECT_NE(err.find("closing QzListAddon1 on frmHost failed, and reporting it failed too"),
              std::string::npos)
        << err;
}

TEST(UserControl, NoReadPropertiesBeforeInitialize) {
    Probe probe;
    PropertyBag bag;
    EXPECT_NE(ErrorOf([&] { probe.RaiseReadProperties(bag); }), 0);
    // The error must come before the callback: an entry here would mean that ReadProperties had
    // run.
    EXPECT_TRUE(probe.aLife.empty());
}

TEST(UserControl, ParentIsTheHolderAndItsControlsCountFromZero) {
    auto form = std::make_shared<HostForm>();
    form->AddControl<kx::listview::ListView>("ListView1");
    auto probe = std::make_shared<Probe>();
    form->Place(probe, "Probe1");
    auto frame = form->AddControl<kx::forms::Frame>("frmInner");
    auto inner = std::make_shared<Probe>();
    frame->Place(inner, "Probe2");

    EXPECT_EQ(probe->Parent(), form);
    EXPECT_TRUE(probe->ParentIsForm());
    auto list = probe->ParentControls();
    // The form's list includes what lies inside the frame: ListView1, Probe1, frmInner and Probe2.
    // Valid indexes are therefore 0 to 3, and 4 raises the subscript error.
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(list->Item(0)->TypeName(), "ListView");
    EXPECT_EQ(list->Item(1), probe);
    EXPECT_EQ(ErrorOf([&] { list->Item(4); }), kx::rteSubscript);

    // The parent is the direct holder, so Probe2 answers with the frame although the form's list
    // counts it too.
    EXPECT_EQ(inner->Parent(), frame);
    EXPECT_FALSE(inner->ParentIsForm());
    EXPECT_EQ(inner->ParentControls()->Count(), 1);
}

TEST(UserControl, RunModeTestCatchesTheParentsLateBoundError) {
    auto host = std::make_shared<HostForm>();
    auto probe = std::make_shared<Probe>();
    host->Place(probe, "Probe1");
    // Set to the opposite of the host's answer, so the false below cannot have come from the
    // ambient value.
    probe->SetAmbientUserMode(true);
    EXPECT_FALSE(probe->RunMode()); // the host answers false
    host->bRunMode = true;
    EXPECT_TRUE(probe->RunMode());

    auto plain = std::make_shared<kx::forms::Form>("frmPlain");
    auto other = std::make_shared<Probe>();
    plain->Place(other, "Probe1");
    other->SetAmbientUserMode(false);
    // Makes sure the plain form really lacks the member; otherwise the checks that follow would
    // not exercise the fallback.
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(plain, "IsKxControlInRunMode"); }), kx::rteNoSuchMember);
    EXPECT_FALSE(other->RunMode()); // the missing member falls back to UserMode
    other->SetAmbientUserMode(true);
    EXPECT_TRUE(other->RunMode());
}

TEST(UserControl, PropertyChangedTellsTheContainer) {
    Probe probe;
    std::vector<std::string> heard;
    probe.OnPropertyChanged = [&](UserControl&, const std::string& p_s) { heard.push_back(p_s); };
    probe.PropertyChanged("IniFile");
    probe.PropertyChanged("IniFile");
    probe.PropertyChanged("FileKey");
    // The container hears all three calls, while the list of changed names holds IniFile once, in
    // order of first change.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(probe.ChangedProperties(), (std::vector<std::string>{"IniFile", "FileKey"}));
    probe.ClearDirty();
    EXPECT_FALSE(probe.IsDirty());
}

namespace {
// A page that writes down what the sheet asks of it.
class TracePage : public PropertyPage {
public:
    TracePage(std::string p_sName, std::vector<std::string>& p_log)
        : PropertyPage(std::move(p_sName)), log(p_log) {
        // The parameter has been moved into the base by now, so the name is read back through
        // Name().
        SetCaption(Name());
        txt = AddControl<kx::forms::TextBox>("txtValue");
        // Typing into the box marks the page as changed, which in turn enables the sheet's Apply
        // button.
        txt->OnChange = [this] { SetChanged(kx::vbTrue); };
        OnLoad = [this] { log.push_back(Name() + ".Load"); };
    }
    // Shared by the pages of a test so that the order between pages shows. It is a reference, so
    // the log must outlive the page.
    std::vector<std::string>& log;
    std::shared_ptr<kx::forms::TextBox> txt;

protected:
    void SelectionChanged() override {
        log.push_back(Name() + ".SelectionChanged(" + SelectedControl(0)->Name() + ")");
        EXPECT_EQ(Visible(), kx::vbFalse); // no page is shown yet
    }
    // Does not reset the changed mark itself, yet the tests expect it to be cleared after Apply
    // and OK.
    void ApplyChanges() override { log.push_back(Name() + ".ApplyChanges"); }
};

// Member order matters: the backend and the log are built before the pages, which hold a reference
// to the log, and are destroyed after them.
struct SheetFixture : ::testing::Test {
    HeadlessBackend ui;
    std::vector<std::string> log;
    std::shared_ptr<TracePage> general = std::make_shared<TracePage>("ppGeneral", log);
    std::shared_ptr<TracePage> columns = std::make_shared<TracePage>("ppColumnHeaders", log);
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::shared_ptr<PropertySheet> sheet;
    std::shared_ptr<kx::forms::Form> host = std::make_shared<kx::forms::Form>("frmHost");
    void SetUp() override {
        host->Place(probe, "Probe1");
        sheet = std::make_shared<PropertySheet>("Probe1 Properties",
                                                std::vector<std::shared_ptr<PropertyPage>>{general, columns},
                                                std::vector<std::shared_ptr<kx::forms::Control>>{probe});
    }
};
} // namespace

TEST_F(SheetFixture, EveryPageGetsTheSelectionBeforeTheFirstIsShown) {
    ui.ExpectModal("PropertySheet", [&](kx::forms::Form&, ScriptedUser& user) {
        // Logged from inside the script, so its place in the log shows that both pages had their
        // selection before the sheet came up.
        log.push_back("shown: " + std::string(general->Visible() ? "ppGeneral" : "none"));
        user.Click(*sheet->CancelButton());
    });
    sheet->Show(kx::forms::vbModal);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "ppGeneral.Load", "ppGeneral.SelectionChanged(Probe1)", "ppColumnHeaders.Load",
                       "ppColumnHeaders.SelectionChanged(Probe1)", "shown: ppGeneral"}));
    EXPECT_FALSE(sheet->IsLoaded());
}

TEST_F(SheetFixture, OkAndApplyRaiseApplyChangesOnChangedPagesInOrder) {
    ui.ExpectModal("PropertySheet", [&](kx::forms::Form&, ScriptedUser& user) {
        // Drops the load and selection entries, leaving just the ApplyChanges calls to compare at
        // the end.
        log.clear();
        EXPECT_EQ(sheet->ApplyButton()->Enabled(), kx::vbFalse);
        user.Type(*general->txt, "a");
        EXPECT_EQ(sheet->ApplyButton()->Enabled(), kx::vbTrue);
        user.Click(*sheet->ApplyButton());
        EXPECT_EQ(general->Changed(), kx::vbFalse);
        EXPECT_EQ(sheet->ApplyButton()->Enabled(), kx::vbFalse);
        // The second page's controls are for the user only once its tab is chosen.
        EXPECT_THROW(user.Type(*columns->txt, "b"), kx::AutomationError);
        // Tabs count from 1, so 2 is the ppColumnHeaders page.
        sheet->Tabs()->UserSelectTab(2);
        user.Type(*columns->txt, "b");
        sheet->Tabs()->UserSelectTab(1);
        // Changes the first page again after its Apply, so that OK finds both pages changed.
        user.Type(*general->txt, "c");
        user.Click(*sheet->OkButton());
    });
    sheet->Show(kx::forms::vbModal);
    // The first entry comes from Apply, the other two from OK. These follow page order, not typing
    // order: "b" went into the second page before "c" went into the first.
    EXPECT_EQ(log, (std::vector<std::string>{"ppGeneral.ApplyChanges", "ppGeneral.ApplyChanges",
                                             "ppColumnHeaders.ApplyChanges"}));
    EXPECT_EQ(general->Changed(), kx::vbFalse);
    EXPECT_EQ(columns->Changed(), kx::vbFalse);
    EXPECT_FALSE(sheet->IsLoaded());
    // The backend keeps a record of the refusal even though the script caught the exception.
    EXPECT_EQ(ui.Failures().size(), 1u); // the refused typing
}

TEST_F(SheetFixture, CancelAndTheCloseBoxApplyNothing) {
    ui.ExpectModal("PropertySheet", [&](kx::forms::Form& f, ScriptedUser& user) {
        user.Type(*general->txt, "a");
        user.Press(f, 27); // Escape is the sheet's Cancel
    });
    sheet->Show(kx::forms::vbModal);
    // A second sheet for the close box, holding just the other page and the same selected control.
    auto again = std::make_shared<PropertySheet>("again", std::vector<std::shared_ptr<PropertyPage>>{columns},
                                                 std::vector<std::shared_ptr<kx::forms::Control>>{probe});
    ui.ExpectModal("PropertySheet", [&](kx::forms::Form& f, ScriptedUser& user) {
        user.Type(*columns->txt, "b");
        user.Close(f);
    });
    again->Show(kx::forms::vbModal);
    for (const auto& line : log) {
        EXPECT_EQ(line.find("ApplyChanges"), std::string::npos) << line;
    }
    EXPECT_NO_THROW(ui.Verify());
}

TEST_F(SheetFixture, APageReachesItsSelectionAndItsMarkLateBound) {
    ui.ExpectModal("PropertySheet", [&](kx::forms::Form&, ScriptedUser& user) {
        kx::ObjectRef page = general;
        // With an index the property gives that control; without one, as below, it gives the whole
        // collection.
        EXPECT_EQ(kx::CallByName(page, "SelectedControls", kx::ECallKind::ckGet, {int32_t{0}}).ToObject(),
                  probe);
        kx::ObjectRef all = kx::GetProperty(page, "SelectedControls").ToObject();
        EXPECT_EQ(kx::GetProperty(all, "Count").ToLong(), 1);
        // One control is selected, so 0 is the only valid index.
        EXPECT_EQ(
            ErrorOf([&] { kx::CallByName(page, "SelectedControls", kx::ECallKind::ckGet, {int32_t{1}}); }),
            kx::rteSubscript);
        // Setting the mark by name must have the same effect as typing: the page counts as changed
        // and Apply becomes available.
        kx::LetProperty(page, "Changed", true);
        EXPECT_EQ(general->Changed(), kx::vbTrue);
        EXPECT_EQ(sheet->ApplyButton()->Enabled(), kx::vbTrue);
        user.Click(*sheet->ApplyButton());
        EXPECT_EQ(kx::GetProperty(page, "Changed").ToBool(), kx::vbFalse);
        user.Click(*sheet->CancelButton());
    });
    sheet->Show(kx::forms::vbModal);
    // One call, from Apply; the Cancel after it adds none.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ppGeneral.ApplyChanges"), 1);
    EXPECT_NO_THROW(ui.Verify());
}
