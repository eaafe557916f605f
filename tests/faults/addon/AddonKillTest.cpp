// The add-on's own save path under kills and faults: children with a five-column list and
// the add-on, each on its own key of one layout file, save through the field chooser's OK
// again and again while the file seam refuses a call, makes a write short or kills them, or
// they are killed at a random moment. After every kill the file holds each key's layout
// whole, no older than the last save that succeeded, and the add-on loading it restores
// that layout (never an empty model).
// KOLVEX_KILL_TEST_KILLS and KOLVEX_KILL_TEST_SEED change the number of kills and the seed.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "addon/frmFieldChooser.h"
#include "hook/HookErrors.h"
#include <kolvex/container/PropertyBag.h>

#include "tests/addon/AddonHost.h"
#include "tests/faults/GenerationLayouts.h"
#include "tests/faults/KillRun.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kSlots = 3; // keys 1 to 3, one add-on each
constexpr int kColumns = 5;

struct Shared {
    std::atomic<int32_t> aReported[kSlots + 1]; // per key: the last generation a save completed
    std::atomic<int> nSaves;
    std::atomic<int> nFailed;   // saves the seam made fail, as reported by the header's hook
    std::atomic<int> nReady;    // the child's add-on is up and its seam in place
    std::atomic<int> nAttempts; // the child's saves so far, completed or not
};

// Sanitized builds take fewer kills unless told otherwise.
constexpr long kDefaultKills = kxtest::kSanitizedBuild ? 60 : 200;

// Generation g of a layout: column i is g * 8 + i twips wide.
int32_t WidthOf(int32_t p_nGeneration, int32_t p_nIndex) {
    return p_nGeneration * 8 + p_nIndex;
}

// The generation a model's widths carry, or none when they are not one generation's.
std::optional<int32_t> GenerationOf(const kolvex::LColumns& p_oColumns) {
    if (p_oColumns.Count() != kColumns) {
        return std::nullopt;
    }
    std::optional<int32_t> generation;
    for (const auto& col : p_oColumns) {
        int32_t g = (col->Width() - col->Index()) / 8;
        if (WidthOf(g, col->Index()) != col->Width() || (generation && *generation != g)) {
            return std::nullopt;
        }
        generation = g;
    }
    return generation;
}

// A host form with the five-column list and the add-on, restored from its stored properties.
struct Host {
    kxtest::AddonHost host{true};
    std::shared_ptr<kx::listview::ListView> lv;

    Host(const std::string& p_sPath, int32_t p_nKey) {
        lv = kxtest::AddList(*host.form, "ListView1", kxtest::FiveHeaders());
        host.Place();
        kx::container::PropertyBag bag;
        bag.WriteProperty("ListName", std::string("ListView1"));
        bag.WriteProperty("IniFile", p_sPath);
        bag.WriteProperty("FileKey", p_nKey);
        bag.WriteProperty("PathFromReg", false);
        host.addon->RaiseReadProperties(bag);
        host.form->Show();
    }
    // The field chooser opened from the header and confirmed as it stands: the add-on
    // applies the model and saves it.
    void ConfirmTheChooser() {
        host.ui.ExpectPopup(
            [](kx::forms::Menu& mn, kx::headless::ScriptedUser& u) { u.ChooseItem(mn, "miFieldChooser"); });
        host.ui.ExpectModal("frmFieldChooser", [](kx::forms::Form& frm, kx::headless::ScriptedUser& u) {
            u.Click(*dynamic_cast<kolvex::frmFieldChooser&>(frm).btOk);
        });
        host.ui.User().RightClickHeader(*lv, 1);
    }
};

[[noreturn]] void Saver(Shared& p_oShared, int32_t p_nKey, int32_t p_nBase, const std::string& p_sPath,
                        kxtest::StepFaults p_oFaults) {
    bool failed = false;
    kolvex::SetCallbackFailureReporter([&](const kolvex::CallbackFailure&) { failed = true; });
    kx::forms::SetErrorReporter([](const std::string&, const kx::AutomationError&) {});
    Host host(p_sPath, p_nKey);
    kx::files::ScopedFileCalls scoped(p_oFaults.Calls());
    p_oShared.nReady.store(1);
    for (int32_t n = 1;; ++n) {
        const int32_t generation = p_nBase + n;
        for (const auto& col : *host.host.addon->Columns()) {
            col->SetWidth(WidthOf(generation, col->Index()));
        }
        failed = false;
        host.ConfirmTheChooser();
        if (failed) {
            p_oShared.nFailed.fetch_add(1);
        } else {
            p_oShared.aReported[p_nKey].store(generation);
            p_oShared.nSaves.fetch_add(1);
        }
        p_oShared.nAttempts.fetch_add(1);
    }
}

enum class EMode { emRandomMoment, emKillAtCall, emRefuseAtCall, emShortAtCall };

} // namespace

TEST(AddonKillTest, KilledAndFailingAddonSavesLeaveEveryLayoutWholeAndUsable) {
    const long kills = kxtest::FromEnv("KOLVEX_KILL_TEST_KILLS", kDefaultKills);
    const auto seed = static_cast<uint32_t>(
        kxtest::FromEnv("KOLVEX_KILL_TEST_SEED", static_cast<long>(std::random_device{}() & 0x7FFFFFFF)));
    std::mt19937 rng(seed);
    kxtest::TempDir dir;
    const std::string path = dir.File("layout.dat");
    for (int32_t key = 1; key <= kSlots; ++key) {
        Host first(path, key);
        for (const auto& col : *first.host.addon->Columns()) {
            col->SetWidth(WidthOf(0, col->Index()));
        }
        first.host.addon->KillMe(); // saves generation 0 under the key
    }

    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    long done = 0, byMode[4] = {}, usable = 0;

    // The file after a kill: each key's layout whole and no older than its last completed
    // save, and the add-on restoring it.
    auto check = [&](int32_t p_nKey) {
        EXPECT_EQ(std::filesystem::file_size(path), (kSlots + 1) * kolvex::TLayoutRecord::kSize);
        kolvex::IniBrowser browser;
        for (int32_t key = 1; key <= kSlots; ++key) {
            const int32_t reported = shared->aReported[key].load();
            std::shared_ptr<kolvex::LColumns> cols;
            ASSERT_NO_THROW(cols = browser.LoadInfo(path, key)) << "key " << key;
            ASSERT_TRUE(cols) << "key " << key << " is gone";
            std::optional<int32_t> generation = GenerationOf(*cols);
            ASSERT_TRUE(generation) << "key " << key << " is torn";
            EXPECT_GE(*generation, reported) << "key " << key << " lost a save";
        }
        kxtest::ReportedErrors reported;
        Host again(path, p_nKey);
        ASSERT_TRUE(again.host.addon->Columns());
        std::optional<int32_t> generation = GenerationOf(*again.host.addon->Columns());
        EXPECT_TRUE(generation) << "the add-on restored no stored layout";
        EXPECT_TRUE(reported.aReports.empty());
        usable += generation ? 1 : 0;
        again.host.addon->KillMe(); // saves again, seam-free
    };

    while (done < kills && !HasFailure()) {
        const int32_t key = 1 + static_cast<int32_t>(rng() % kSlots);
        const auto mode = static_cast<EMode>(rng() % 4);
        kxtest::StepFaults faults;
        faults.sLayoutFile = path;
        faults.nAt = 1 + static_cast<int>(rng() % 40); // a save makes about a dozen calls
        faults.eFault = mode == EMode::emKillAtCall     ? kxtest::StepFaults::EFault::efKill
                        : mode == EMode::emRefuseAtCall ? kxtest::StepFaults::EFault::efRefuse
                        : mode == EMode::emShortAtCall  ? kxtest::StepFaults::EFault::efShortThenRefuse
                                                        : kxtest::StepFaults::EFault::efNone;
        const auto base = static_cast<int32_t>(done + 1) * 10000;
        shared->nReady.store(0);
        shared->nAttempts.store(0);
        pid_t pid = ::fork();
        if (pid == 0) {
            Saver(*shared, key, base, path, faults);
        }
        ASSERT_GT(pid, 0);
        // The kill comes while it saves, after a few saves of its own: not while it builds its
        // form, however slow a sanitized build is. A child that kills itself is found so.
        const int after = static_cast<int>(rng() % 3);
        int status = 0;
        bool gone = false;
        for (int wait = 0;
             wait < 20000 && !gone && (shared->nReady.load() == 0 || shared->nAttempts.load() < after);
             ++wait) {
            kxtest::Pause(100);
            gone = ::waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!gone) {
            kxtest::Pause(static_cast<long>(rng() % 2000));
            ::kill(pid, SIGKILL);
        }
        if (!gone) {
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver stopped by itself";
        ++done;
        ++byMode[static_cast<int>(mode)];
        check(key);
    }
    EXPECT_GT(shared->nSaves.load(), 0);
    std::printf(
        "add-on kill test (seed %u): %ld kills (%ld at random moments, %ld at a file call), %ld with a "
        "refused and %ld with a short write; %d saves completed, %d failed and reported; the add-on "
        "restored a stored layout %ld times of %ld\n",
        seed, done, byMode[0], byMode[1], byMode[2], byMode[3], shared->nSaves.load(), shared->nFailed.load(),
        usable, done);
    ::munmap(memory, sizeof(Shared));
}
