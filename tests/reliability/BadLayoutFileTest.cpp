// Damaged and unreachable layout files, each met at every place the system touches the file:
// IniBrowser's load and save, and the add-on's load on start-up, its save on the field
// chooser's OK and its save at the form's end. Whatever the file, the call either works or
// fails with a clear error naming the file, the file is left as it was and closed, and the
// add-on always leaves the user a usable list.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "hook/HookErrors.h"
#include "model/IniBrowser.h"
#include <kolvex/files/FileCalls.h>

#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ReportedErrors.h"

using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using kxtest::LayoutEntry;
using Strings = std::vector<std::string>;

namespace {

// The lowest free descriptor: unchanged after a call when the call closed what it opened.
int LowestFreeFd() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// One fault of the file system on the layout file, through the file seam (tests run as
// root, where permission bits stop nothing).
enum class EFault { efNone, efNoRead, efNoWrite, efDiskFull };

kx::files::FileCalls WithFault(EFault p_eFault, const std::string& p_sPath) {
    kx::files::FileCalls calls = kx::files::FileCalls::System();
    auto open = calls.Open;
    switch (p_eFault) {
    case EFault::efNone:
        break;
    case EFault::efNoRead:
    case EFault::efNoWrite:
        calls.Open = [open, p_eFault, p_sPath](const char* p_s, int p_nFlags, mode_t p_nMode) {
            bool writing = (p_nFlags & (O_WRONLY | O_RDWR)) != 0;
            if (p_sPath == p_s && (writing || p_eFault == EFault::efNoRead)) {
                errno = EACCES;
                return -1;
            }
            return open(p_s, p_nFlags, p_nMode);
        };
        break;
    case EFault::efDiskFull:
        calls.PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        break;
    }
    return calls;
}

// The five columns of the list, as a stored layout under key 1 in record 2.
std::vector<LayoutEntry> StoredFive() {
    return {{"K1", "Column1", 1, 900, -1, 2, ""},
            {"K2", "Column2", 2, 800, 0, 1, ""},
            {"K3", "Column3", 3, 700, -1, 1, ""},
            {"K4", "Column4", 4, 600, -1, 3, ""},
            {"K5", "Column5", 5, 500, -1, 4, ""}};
}

std::string WithCount(std::string p_sRecord, int32_t p_nCount) {
    const auto u = static_cast<uint32_t>(p_nCount);
    for (size_t b = 0; b < 4; ++b) {
        p_sRecord[b] = static_cast<char>((u >> (8 * b)) & 0xFF);
    }
    return p_sRecord;
}

// What a layout file is: bytes, nothing at all, or a folder; a fault of the file system; the
// key the add-on keeps; and the outcome of each operation under that key, 0 for success or
// the error number.
struct DamagedFile {
    const char* sCase;
    std::optional<std::string> sBytes; // none: a folder stands where the file should be
    EFault eFault;
    int32_t nKey;
    int32_t nLoad;
    int32_t nSave;             // under the key
    int32_t nFresh;            // under key 0, a fresh key
    std::string sMessage = {}; // part of every error's description
};

std::vector<DamagedFile> DamagedFiles() {
    const std::string layout = LayoutBytes::Layout(StoredFive());
    const std::string dir = LayoutBytes::Directory({{1, 2}});
    const std::string dirCounts = "the directory counts ";
    const std::string recordCounts = "record 2 (key 1) counts ";
    const int32_t rte70 = kx::rtePermissionDenied;
    const int32_t rte75 = kx::rtePathFileAccess;
    const int32_t rte61 = kx::rteDiskFull;
    using E = EFault;
    return {
        // Key 3 is not in the directory: every search reaches the damaged count.
        {"directory count 52", WithCount(dir, 52) + layout, E::efNone, 3, 9, 9, 9, dirCounts + "52 layouts"},
        {"directory count -1", WithCount(dir, -1) + layout, E::efNone, 3, 9, 9, 9, dirCounts + "-1 layouts"},
        {"directory count 2147483647", WithCount(dir, 2147483647) + layout, E::efNone, 3, 9, 9, 9,
         dirCounts + "2147483647 layouts"},
        // A damaged layout record fails its load; a save overwrites it whole.
        {"layout count 52", dir + WithCount(layout, 52), E::efNone, 1, 9, 0, 0, recordCounts + "52 columns"},
        {"layout count -1", dir + WithCount(layout, -1), E::efNone, 1, 9, 0, 0, recordCounts + "-1 columns"},
        {"layout count 2147483647", dir + WithCount(layout, 2147483647), E::efNone, 1, 9, 0, 0,
         recordCounts + "2147483647 columns"},
        // Two keys naming one record: either key fails; a fresh key goes after the highest.
        {"two entries naming one record", LayoutBytes::Directory({{1, 2}, {2, 2}}) + layout, E::efNone, 2, 63, 63,
         0, "directory entries 0 (key 1) and 1 (key 2) both name record 2"},
        // A write a full disk stopped: a save under the cut layout's own key writes it whole.
        {"a layout cut short", dir + layout.substr(0, 3000), E::efNone, 1, 62, 0, 62,
         "record 2 (key 1) is cut short by the file's end: the file holds 3000 of its 5308 bytes"},
        {"a directory cut short", dir.substr(0, 100), E::efNone, 1, 62, 62, 62,
         "the directory (record 1) is cut short by the file's end: the file holds 100 of its 5308 bytes"},
        {"zero-length file", std::string(), E::efNone, 1, 0, 0, 0},
        // No file to load from; a save cannot open it.
        {"a folder", std::nullopt, E::efNone, 1, 0, rte75, rte75, "Is a directory"},
        {"no read permission", dir + layout, E::efNoRead, 1, rte70, rte70, rte70, "Permission denied"},
        {"no write permission", dir + layout, E::efNoWrite, 1, 0, rte70, rte70, "Permission denied"},
        {"full disk", dir + layout, E::efDiskFull, 1, 0, rte61, rte61, "Disk full"},
    };
}

std::shared_ptr<kolvex::LColumns> TwoColumns() {
    auto cols = std::make_shared<kolvex::LColumns>();
    for (int i = 1; i <= 2; ++i) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey("N" + std::to_string(i));
        col->SetIndex(i);
        col->SetPosition(i);
        col->SetWidth(100 * i);
        col->SetVisible(-1);
        cols->Add(col);
    }
    return cols;
}

// The columns the list itself gives: all shown, in index order, at the headers' widths.
const Strings kListsOwn{"Column1:1200:-1:1", "Column2:1300:-1:2", "Column3:1400:-1:3", "Column4:1500:-1:4",
                        "Column5:1600:-1:5"};
const Strings kStored{"Column1:900:-1:2", "Column2:800:0:1", "Column3:700:-1:1", "Column4:600:-1:3",
                      "Column5:500:-1:4"};

class BadLayoutFile : public kxtest::StoredAddonTest {
protected:
    BadLayoutFile() {
        m_fnHookReporter = kolvex::SetCallbackFailureReporter(
            [this](const kolvex::CallbackFailure& f) { aHookReports.push_back(f); });
    }
    ~BadLayoutFile() override { kolvex::SetCallbackFailureReporter(std::move(m_fnHookReporter)); }

    void Make(const DamagedFile& p_oFile) const {
        std::filesystem::remove_all(LayoutPath());
        if (p_oFile.sBytes) {
            WriteLayoutFile(*p_oFile.sBytes);
        } else {
            std::filesystem::create_directory(LayoutPath());
        }
    }
    // The file as it stands: its bytes, or "<folder>".
    std::string State() const {
        return std::filesystem::is_directory(LayoutPath()) ? std::string("<folder>") : LayoutFile();
    }
    void ExpectError(int32_t p_nExpected, int32_t p_nGot, const std::string& p_sDescription,
                     const DamagedFile& p_oFile) const {
        EXPECT_EQ(p_nGot, p_nExpected) << p_sDescription;
        if (p_nExpected != 0) {
            EXPECT_NE(p_sDescription.find(LayoutPath().string()), std::string::npos) << p_sDescription;
            EXPECT_NE(p_sDescription.find(p_oFile.sMessage), std::string::npos) << p_sDescription;
        }
    }
    // The field chooser opened from the header and confirmed unchanged.
    void ConfirmTheChooser() {
        ui.ExpectPopup(
            [](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
        ui.ExpectModal("frmFieldChooser", [](kx::forms::Form& frm, ScriptedUser& user) {
            user.Click(*dynamic_cast<kolvex::frmFieldChooser&>(frm).btOk);
        });
        ui.User().RightClickHeader(*lv, 1);
        ui.Verify();
    }

    std::vector<kolvex::CallbackFailure> aHookReports;

private:
    kolvex::CallbackFailureReporter m_fnHookReporter;
};

TEST_F(BadLayoutFile, IniBrowserFailsClearlyAndLeavesTheFileAsItWas) {
    kolvex::IniBrowser browser;
    const std::string path = LayoutPath().string();
    for (const DamagedFile& f : DamagedFiles()) {
        SCOPED_TRACE(f.sCase);
        struct Op {
            const char* sName;
            int32_t nExpected;
            std::function<void()> fnRun;
        };
        const Op ops[] = {
            {"load", f.nLoad, [&] { browser.LoadInfo(path, f.nKey); }},
            {"save", f.nSave,
             [&] {
                 int32_t key = f.nKey;
                 EXPECT_EQ(browser.SaveInfo(path, key, TwoColumns()), f.nKey);
             }},
            {"save under a fresh key", f.nFresh,
             [&] {
                 int32_t key = 0;
                 EXPECT_GT(browser.SaveInfo(path, key, TwoColumns()), 0);
             }},
        };
        for (const Op& op : ops) {
            SCOPED_TRACE(op.sName);
            Make(f);
            const std::string before = State();
            const int freeFd = LowestFreeFd();
            std::string description;
            int32_t got = 0;
            {
                kx::files::ScopedFileCalls fault(WithFault(f.eFault, path));
                got = kxtest::ErrorOf(op.fnRun, &description);
            }
            ExpectError(op.nExpected, got, description, f);
            if (got != 0) {
                EXPECT_EQ(State(), before);
            }
            EXPECT_EQ(LowestFreeFd(), freeFd);
        }
    }
}

// A layout the add-on cannot read is reported once and the list's own columns are used: the
// form opens, and the list is never left empty. Loading writes nothing.
TEST_F(BadLayoutFile, TheAddonsLoadOnStartUpAlwaysLeavesAUsableList) {
    for (const DamagedFile& f : DamagedFiles()) {
        SCOPED_TRACE(f.sCase);
        Make(f);
        const std::string before = State();
        const int freeFd = LowestFreeFd();
        kxtest::ReportedErrors reported;
        {
            kx::files::ScopedFileCalls fault(WithFault(f.eFault, LayoutPath().string()));
            ASSERT_NO_THROW(Load(Properties(f.nKey)));
        }
        const bool stored = f.nLoad == 0 && f.sBytes && !f.sBytes->empty() && f.nKey == 1;
        EXPECT_EQ(Model(), stored ? kStored : kListsOwn);
        EXPECT_EQ(lv->ColumnHeaders()->Count(), 5);
        if (f.nLoad != 0) {
            ASSERT_EQ(reported.aReports.size(), 1u);
            EXPECT_EQ(reported.aReports[0].sWhere, "QzListAddon1 on frmStored");
            EXPECT_EQ(reported.aReports[0].nNumber, f.nLoad);
            // What happened, why, and what was done.
            const std::string& said = reported.aReports[0].sDescription;
            EXPECT_EQ(said.rfind("The column layout saved in " + LayoutPath().string() + " under key " +
                                     std::to_string(f.nKey) + " could not be used (",
                                 0),
                      0u)
                << said;
            EXPECT_NE(said.find(f.sMessage), std::string::npos) << said;
            EXPECT_NE(said.find("). The list shows its designed columns; the file keeps that layout until the "
                                "columns are changed."),
                      std::string::npos)
                << said;
        } else {
            EXPECT_TRUE(reported.aReports.empty());
        }
        EXPECT_EQ(addon->FileKey(), f.nKey);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(LowestFreeFd(), freeFd);
        // Nor does the form's end replace a layout it could not read, with the user's
        // change still to come.
        Unload();
        if (f.nLoad != 0) {
            EXPECT_EQ(reported.aReports.size(), 1u);
            EXPECT_EQ(State(), before);
        }
    }
}

// A layout the list refuses in part (a width below 0, which the Columns page accepts; a
// place before the first, hand-edited) is applied in the rest: each refused value is
// skipped, its column keeping the list's own, and all of them are reported once. The file
// is left as it was by the load; the form's end saves what the user saw, which the next
// start shows without a word.
TEST_F(BadLayoutFile, ALayoutTheListRefusesInPartIsAppliedInTheRestAndKept) {
    struct Refused {
        const char* sCase;
        std::vector<LayoutEntry> aStored;
        std::vector<LayoutEntry> aSeen; // what the user then sees, as the end saves it
        Strings aHeaders;               // "Text:Width:display position" by Index
        std::string sRefused;
    };
    const std::string kNegative5 = "the width -5 of column 5 (\"Column5\", key \"K5\")";
    const std::string kNegative1 = "the width -1 of column 1 (\"Column1\", key \"K1\")";
    auto changed = [](const std::function<void(std::vector<LayoutEntry>&)>& p_fnChange) {
        std::vector<LayoutEntry> entries = StoredFive();
        p_fnChange(entries);
        return entries;
    };
    const Refused cases[] = {
        {"a shown column's width below 0, last", changed([](auto& e) { e[4].nWidth = -5; }),
         changed([](auto& e) { e[4].nWidth = 1600; }),
         {"Column1:900:3", "Column2:0:1", "Column3:700:2", "Column4:600:4", "Column5:1600:5"}, kNegative5},
        {"the first column's width", changed([](auto& e) { e[0].nWidth = -1; }),
         changed([](auto& e) { e[0].nWidth = 1200; }),
         {"Column1:1200:3", "Column2:0:1", "Column3:700:2", "Column4:600:4", "Column5:500:5"}, kNegative1},
        {"two widths", changed([](auto& e) {
             e[0].nWidth = -1;
             e[4].nWidth = -5;
         }),
         changed([](auto& e) {
             e[0].nWidth = 1200;
             e[4].nWidth = 1600;
         }),
         {"Column1:1200:3", "Column2:0:1", "Column3:700:2", "Column4:600:4", "Column5:1600:5"},
         kNegative1 + "; " + kNegative5},
        // One column hidden, so the stored -3 asks for place -2: column 4 stays where the
        // columns before it left it.
        {"a place before the first", changed([](auto& e) { e[3].nPosition = -3; }),
         changed([](auto& e) { e[3].nPosition = 3; }),
         {"Column1:900:3", "Column2:0:1", "Column3:700:2", "Column4:600:4", "Column5:500:5"},
         "the place -3 of column 4 (\"Column4\", key \"K4\")"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.sCase);
        std::filesystem::remove_all(LayoutPath());
        WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(c.aStored));
        const std::string before = State();
        kxtest::ReportedErrors reported;
        ASSERT_NO_THROW(Load(Properties(1)));
        Strings headers;
        for (const auto& h : *lv->ColumnHeaders()) {
            headers.push_back(h->Text() + ":" + std::to_string(static_cast<int>(h->Width())) + ":" +
                              std::to_string(h->Position()));
        }
        EXPECT_EQ(headers, c.aHeaders);
        ASSERT_EQ(reported.aReports.size(), 1u);
        EXPECT_EQ(reported.aReports[0].sWhere, "QzListAddon1 on frmStored");
        EXPECT_EQ(reported.aReports[0].nNumber, kx::rteInvalidPropertyValue);
        EXPECT_EQ(reported.aReports[0].sDescription,
                  "The column layout saved in " + LayoutPath().string() +
                      " under key 1 could be used only in part (the list refused " + c.sRefused +
                      "). The list shows the rest of it, with its own values for those; closing the form saves "
                      "the layout as shown.");
        EXPECT_EQ(State(), before);
        Unload();
        EXPECT_EQ(reported.aReports.size(), 1u);
        EXPECT_EQ(State(), LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(c.aSeen));

        Load(Properties(1));
        Strings again;
        for (const auto& h : *lv->ColumnHeaders()) {
            again.push_back(h->Text() + ":" + std::to_string(static_cast<int>(h->Width())) + ":" +
                            std::to_string(h->Position()));
        }
        EXPECT_EQ(again, c.aHeaders);
        EXPECT_EQ(reported.aReports.size(), 1u);
        Unload();
    }
}

// A layout that could not be read stays in the file only until the user changes the layout:
// a divider dragged, a header moved, or the field chooser's OK (which saves at once) lets
// the form's end save what the user sees, under the same key.
TEST_F(BadLayoutFile, AfterTheUserChangesTheLayoutTheFormsEndSavesIt) {
    const std::string layout = LayoutBytes::Layout(StoredFive());
    const std::string dir = LayoutBytes::Directory({{1, 2}});
    struct Unread {
        const char* sCase;
        std::string sBytes;
    };
    const Unread files[] = {
        {"a layout cut short", dir + layout.substr(0, 3000)},
        {"layout count 52", dir + WithCount(layout, 52)},
    };
    struct Change {
        const char* sCase;
        std::function<void()> fnDo;
        Strings aSaved; // the model the end saves, "Text:Width:Visible:Position"
    };
    const Change changes[] = {
        {"a divider dragged", [this] { ui.User().DragDivider(*lv, 2, {1700, 1800}); },
         {"Column1:1200:-1:1", "Column2:1800:-1:2", "Column3:1400:-1:3", "Column4:1500:-1:4", "Column5:1600:-1:5"}},
        {"a header moved", [this] { ui.User().DragHeader(*lv, 5, 1); },
         {"Column1:1200:-1:2", "Column2:1300:-1:3", "Column3:1400:-1:4", "Column4:1500:-1:5", "Column5:1600:-1:1"}},
        {"the field chooser's OK", [this] { ConfirmTheChooser(); }, kListsOwn},
    };
    for (const Unread& f : files) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(f.sCase) + ", " + c.sCase);
            std::filesystem::remove_all(LayoutPath());
            WriteLayoutFile(f.sBytes);
            kxtest::ReportedErrors reported;
            Load(Properties(1));
            ASSERT_EQ(reported.aReports.size(), 1u);
            c.fnDo();
            EXPECT_EQ(Model(), c.aSaved);
            Unload();
            EXPECT_EQ(reported.aReports.size(), 1u);
            EXPECT_TRUE(aHookReports.empty());
            EXPECT_EQ(LayoutFile().size(), 2 * LayoutBytes::kRecordSize);
            auto saved = kolvex::IniBrowser().LoadInfo(LayoutPath().string(), 1);
            ASSERT_TRUE(saved);
            Strings got;
            for (const auto& col : *saved) {
                got.push_back(col->Text() + ":" + std::to_string(col->Width()) + ":" +
                              std::to_string(col->Visible()) + ":" + std::to_string(col->Position()));
            }
            EXPECT_EQ(got, c.aSaved);
        }
    }
}

// The save on the field chooser's OK: the list shows the chosen layout whatever the file; a
// failed save is reported once by the header's hook and leaves the file as it was.
TEST_F(BadLayoutFile, TheAddonsSaveOnOkFailsAloneAndLeavesTheFileAsItWas) {
    for (const DamagedFile& f : DamagedFiles()) {
        SCOPED_TRACE(f.sCase);
        Make(f);
        kxtest::ReportedErrors reported;
        Load(Properties(f.nKey));
        const Strings model = Model();
        const std::string before = State();
        const int freeFd = LowestFreeFd();
        aHookReports.clear();
        {
            kx::files::ScopedFileCalls fault(WithFault(f.eFault, LayoutPath().string()));
            ConfirmTheChooser();
        }
        EXPECT_EQ(Model(), model);
        EXPECT_EQ(lv->ColumnHeaders()->Count(), 5);
        if (f.nSave != 0) {
            ASSERT_EQ(aHookReports.size(), 1u);
            EXPECT_EQ(aHookReports[0].nNumber, f.nSave);
            EXPECT_NE(aHookReports[0].sDescription.find(f.sMessage), std::string::npos)
                << aHookReports[0].sDescription;
            EXPECT_EQ(State(), before);
        } else {
            EXPECT_TRUE(aHookReports.empty());
            EXPECT_NE(State(), before);
        }
        EXPECT_EQ(addon->Catcher()->LockEvents(), kx::vbFalse);
        EXPECT_EQ(LowestFreeFd(), freeFd);
        reported.aReports.clear();
        Unload();
    }
}

// The save at the form's end: the form goes whatever the file; a failed save is reported
// once. A layout that could not be read is left as it is: the user changed nothing.
TEST_F(BadLayoutFile, TheAddonsSaveAtTheFormsEndIsReportedOnceAndTheFormGoes) {
    for (const DamagedFile& f : DamagedFiles()) {
        SCOPED_TRACE(f.sCase);
        Make(f);
        kxtest::ReportedErrors reported;
        Load(Properties(f.nKey));
        reported.aReports.clear();
        const std::string before = State();
        const int freeFd = LowestFreeFd();
        {
            kx::files::ScopedFileCalls fault(WithFault(f.eFault, LayoutPath().string()));
            Unload();
        }
        EXPECT_FALSE(m_oStored->GetForm()->IsLoaded());
        EXPECT_TRUE(addon->IsTerminated());
        if (f.nLoad != 0 && f.eFault == EFault::efNone) { // the load failed (faults come at the end here)
            EXPECT_TRUE(reported.aReports.empty());
            EXPECT_EQ(State(), before);
        } else if (f.nSave != 0) {
            ASSERT_EQ(reported.aReports.size(), 1u);
            EXPECT_EQ(reported.aReports[0].sWhere, "closing QzListAddon1 on frmStored");
            EXPECT_EQ(reported.aReports[0].nNumber, f.nSave);
            EXPECT_EQ(State(), before);
        } else {
            EXPECT_TRUE(reported.aReports.empty());
            ASSERT_TRUE(kolvex::IniBrowser().LoadInfo(LayoutPath().string(), f.nKey));
            EXPECT_EQ(kolvex::IniBrowser().LoadInfo(LayoutPath().string(), f.nKey)->Count(), 5);
        }
        EXPECT_EQ(LowestFreeFd(), freeFd);
    }
}

} // namespace
