// A save that fails or is killed at any one of its file calls, the journal's included,
// leaves every layout whole: the one it saved old or new, and new when it reported success.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <sys/wait.h>

#include "tests/faults/GenerationLayouts.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitChild.h"
#include <kolvex/automation/AutomationError.h>

namespace {

using kxtest::StepFaults;
using EFault = StepFaults::EFault;

constexpr int32_t kKeys = 6;
constexpr int32_t kNew = 2;

struct Scenario {
    const char* sName;
    int32_t nKey;          // 0: a fresh key
    bool bPendingJournal;  // a whole journal left by an interrupted save of key 2 comes first
};

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios{
        {"existing key", 3, false},
        {"new key", 77, false},
        {"key 0", 0, false},
        {"after an interrupted save", 3, true},
    };
    return scenarios;
}

// The file of the scenario: keys 1 to 6 at generation 1, and for the last scenario a save
// of generation 9 under key 2 that stopped after its journal was whole. Made once, then
// copied byte by byte.
void Build(const Scenario& p_oScenario, const std::string& p_sPath) {
    std::filesystem::remove(p_sPath);
    std::filesystem::remove(p_sPath + "-journal");
    kolvex::IniBrowser browser;
    for (int32_t key = 1; key <= kKeys; ++key) {
        int32_t k = key;
        browser.SaveInfo(p_sPath, k, kxtest::GenerationLayout(1));
    }
    if (p_oScenario.bPendingJournal) {
        StepFaults faults;
        faults.eFault = EFault::efRefuse;
        faults.nAt = 0;
        kx::files::FileCalls calls = faults.Calls();
        int writes = 0;
        auto write = calls.PWrite;
        calls.PWrite = [&](int fd, const void* b, size_t n, off_t o) -> ssize_t {
            if (++writes == 2) { // the record in the file, after the journal
                errno = EIO;
                return -1;
            }
            return write(fd, b, n, o);
        };
        kx::files::ScopedFileCalls scoped(calls);
        int32_t key = 2;
        EXPECT_EQ(kxtest::ErrorOf([&] { browser.SaveInfo(p_sPath, key, kxtest::GenerationLayout(9)); }),
                  kx::rteDeviceIO);
        ASSERT_TRUE(std::filesystem::exists(p_sPath + "-journal"));
    }
}

void Prepare(const Scenario& p_oScenario, const std::string& p_sPath) {
    static std::map<const Scenario*, std::pair<kxtest::Bytes, kxtest::Bytes>> made;
    auto it = made.find(&p_oScenario);
    if (it == made.end()) {
        Build(p_oScenario, p_sPath);
        kxtest::Bytes journal;
        if (p_oScenario.bPendingJournal) {
            journal = kxtest::ReadBytes(p_sPath + "-journal");
        }
        it = made.emplace(&p_oScenario, std::make_pair(kxtest::ReadBytes(p_sPath), journal)).first;
    }
    kxtest::WriteBytes(p_sPath, it->second.first);
    std::filesystem::remove(p_sPath + "-journal");
    if (p_oScenario.bPendingJournal) {
        kxtest::WriteBytes(p_sPath + "-journal", it->second.second);
    }
}

// The save of generation 2; the key it saved under, or 0 when it failed.
int32_t SaveNew(const Scenario& p_oScenario, const std::string& p_sPath, int32_t* p_pFreshKey = nullptr) {
    kolvex::IniBrowser browser;
    int32_t key = p_oScenario.nKey;
    int32_t saved = 0;
    kxtest::ErrorOf([&] { saved = browser.SaveInfo(p_sPath, key, kxtest::GenerationLayout(kNew)); });
    if (p_pFreshKey != nullptr) {
        *p_pFreshKey = key;
    }
    return saved;
}

// Every layout whole; the saved one old or new (new when the save reported success), the
// others as they were; a fresh key either whole or absent.
void ExpectWhole(const Scenario& p_oScenario, const std::string& p_sPath, int32_t p_nSaved, const std::string& p_sWhere) {
    kxtest::FileLook look = kxtest::Look(p_sPath);
    ASSERT_TRUE(look.bDirectoryWhole) << p_sWhere;
    EXPECT_EQ(look.nTorn, 0) << p_sWhere;
    int32_t target = p_oScenario.nKey == 0 ? kKeys + 1 : p_oScenario.nKey;
    for (int32_t key = 1; key <= kKeys; ++key) {
        ASSERT_EQ(look.mGenerations.count(key), 1u) << p_sWhere << " key " << key;
        std::optional<int32_t> generation = look.mGenerations[key];
        ASSERT_TRUE(generation) << p_sWhere << " key " << key;
        if (key == target) {
            EXPECT_TRUE(*generation == 1 || *generation == kNew) << p_sWhere;
            auto loaded = kolvex::IniBrowser().LoadInfo(p_sPath, key); // loads see the same
            ASSERT_TRUE(loaded && loaded->Count() == kxtest::kGenerationColumns) << p_sWhere;
            kx::Variant last(int32_t{kxtest::kGenerationColumns});
            EXPECT_EQ(loaded->Item(last)->Width(), *generation) << p_sWhere;
            if (p_nSaved != 0) {
                EXPECT_EQ(*generation, kNew) << p_sWhere;
            }
        } else if (key == 2 && p_oScenario.bPendingJournal) {
            EXPECT_EQ(*generation, 9) << p_sWhere; // the interrupted save is finished, not lost
        } else {
            EXPECT_EQ(*generation, 1) << p_sWhere << " key " << key;
        }
    }
    if (target > kKeys) {
        auto it = look.mGenerations.find(target);
        if (p_nSaved != 0) {
            ASSERT_NE(it, look.mGenerations.end()) << p_sWhere;
        }
        if (it != look.mGenerations.end()) {
            EXPECT_EQ(it->second, std::optional<int32_t>(kNew)) << p_sWhere;
        }
        EXPECT_LE(look.mGenerations.size(), static_cast<size_t>(kKeys + 1)) << p_sWhere;
    }
}

// The calls a save of the scenario makes, counted without faults.
std::vector<std::string> CallsOf(const Scenario& p_oScenario, const std::string& p_sPath) {
    Prepare(p_oScenario, p_sPath);
    StepFaults counting;
    {
        kx::files::ScopedFileCalls scoped(counting.Calls());
        EXPECT_NE(SaveNew(p_oScenario, p_sPath), 0);
    }
    return counting.aCalls;
}

} // namespace

TEST(SaveStepFaults, RefusedOrShortCallAtEveryStepLeavesEveryLayoutWhole) {
    kxtest::TempDir dir;
    std::string path = dir.File("layout.dat");
    int faults = 0;
    for (const Scenario& scenario : Scenarios()) {
        std::vector<std::string> steps = CallsOf(scenario, path);
        ASSERT_GE(steps.size(), 8u) << scenario.sName;
        for (size_t at = 1; at <= steps.size(); ++at) {
            for (EFault fault : {EFault::efRefuse, EFault::efShortThenRefuse}) {
                if (fault == EFault::efShortThenRefuse && steps[at - 1] != "pwrite") {
                    continue;
                }
                std::string where = std::string(scenario.sName) + ", call " + std::to_string(at) + " (" +
                                    steps[at - 1] + (fault == EFault::efRefuse ? ") refused" : ") short");
                Prepare(scenario, path);
                StepFaults faulty;
                faulty.eFault = fault;
                faulty.nAt = static_cast<int>(at);
                int32_t saved = 0;
                {
                    kx::files::ScopedFileCalls scoped(faulty.Calls());
                    saved = SaveNew(scenario, path);
                }
                ++faults;
                ExpectWhole(scenario, path, saved, where);
                // The file goes on working: another save and everything still whole.
                int32_t other = 5;
                EXPECT_EQ(kolvex::IniBrowser().SaveInfo(path, other, kxtest::GenerationLayout(1)), 5) << where;
                ExpectWhole(scenario, path, saved, where + ", then another save");
            }
        }
    }
    EXPECT_GT(faults, 40);
}

TEST(SaveStepFaults, KillAtEveryStepLeavesEveryLayoutWhole) {
    kxtest::TempDir dir;
    std::string path = dir.File("layout.dat");
    for (const Scenario& scenario : Scenarios()) {
        std::vector<std::string> steps = CallsOf(scenario, path);
        for (size_t at = 1; at <= steps.size(); ++at) {
            std::string where =
                std::string(scenario.sName) + ", killed at call " + std::to_string(at) + " (" + steps[at - 1] + ")";
            Prepare(scenario, path);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                StepFaults faulty;
                faulty.eFault = EFault::efKill;
                faulty.nAt = static_cast<int>(at);
                kx::files::ScopedFileCalls scoped(faulty.Calls());
                SaveNew(scenario, path);
                ::_exit(0); // the save made fewer calls than counted
            }
            int status = 0;
            ASSERT_TRUE(kxtest::WaitChild(pid, &status, "the saving child (" + where + ")"));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
            ExpectWhole(scenario, path, 0, where);
            int32_t other = 5;
            EXPECT_EQ(kolvex::IniBrowser().SaveInfo(path, other, kxtest::GenerationLayout(1)), 5) << where;
            ExpectWhole(scenario, path, 0, where + ", then another save");
        }
    }
}
