// Savers in child processes, one to four at once on their own keys, killed with SIGKILL at
// random moments, right after they open the file, or at a random file call; after every kill
// the file must hold every layout whole and every save that reported success.
// KOLVEX_KILL_TEST_KILLS and KOLVEX_KILL_TEST_SEED change the number of kills and the seed.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/faults/GenerationLayouts.h"
#include "tests/faults/KillRun.h"
#include "tests/support/TempDir.h"
#include <kolvex/automation/AutomationError.h>

namespace {

constexpr int kSlots = 4;
constexpr int32_t kKeysPerSlot = 4;
constexpr int32_t kKeys = 20; // keys 17 to 20 nobody saves again
constexpr int32_t kMaxKey = 4096;

// What the children tell the parent, in memory shared with it.
struct Shared {
    std::atomic<int32_t> aReported[kMaxKey]; // the last generation a save under the key reported
    std::atomic<int> aInWrite[kSlots];
    std::atomic<int> nSaves;
    std::atomic<int> nUnexpected; // errors other than a full directory
};

enum class EKill { ekRandomMoment, ekAfterOpen, ekAtCall };

// Sanitized builds take fewer kills unless told otherwise.
constexpr long kDefaultKills = kxtest::kSanitizedBuild ? 120 : 300;

// A child's life: saves generation after generation under its keys, now and then under a
// fresh key (0) or a new one, until it is killed or kills itself.
[[noreturn]] void Saver(Shared& p_oShared, int p_nSlot, int32_t p_nBase, const std::string& p_sPath,
                        kxtest::StepFaults p_oFaults, uint32_t p_nSeed) {
    p_oFaults.pInWrite = &p_oShared.aInWrite[p_nSlot];
    kx::files::ScopedFileCalls scoped(p_oFaults.Calls());
    std::mt19937 rng(p_nSeed);
    kolvex::IniBrowser browser;
    for (int32_t n = 1;; ++n) {
        int32_t generation = p_nBase + n;
        uint32_t pick = rng() % 40;
        int32_t key = pick == 0 ? 0 : pick == 1 ? 1000 + generation % 3000 : p_nSlot * kKeysPerSlot + 1 + static_cast<int32_t>(rng() % kKeysPerSlot);
        if (pick == 1 && p_oShared.aReported[key].load() != 0) {
            continue; // a new key is saved once
        }
        try {
            int32_t saved = browser.SaveInfo(p_sPath, key, kxtest::GenerationLayout(generation));
            if (saved <= 0 || saved >= kMaxKey) {
                p_oShared.nUnexpected.fetch_add(1);
            } else {
                p_oShared.aReported[saved].store(generation);
                p_oShared.nSaves.fetch_add(1);
            }
        } catch (const kx::AutomationError& e) {
            if (e.Number() != kx::rteSubscript) { // a directory of 51 entries takes no more
                p_oShared.nUnexpected.fetch_add(1);
            }
        }
    }
}

} // namespace

TEST(KillTest, KilledSaversLoseNothingAndTearNothing) {
    const long kills = kxtest::FromEnv("KOLVEX_KILL_TEST_KILLS", kDefaultKills);
    const auto seed = static_cast<uint32_t>(kxtest::FromEnv("KOLVEX_KILL_TEST_SEED", static_cast<long>(std::random_device{}() & 0x7FFFFFFF)));
    std::mt19937 rng(seed);
    kxtest::TempDir dir;
    std::string path = dir.File("layout.dat");
    kxtest::MakeLayoutFile(path, kKeys);

    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};

    pid_t children[kSlots] = {};
    EKill modes[kSlots] = {};
    int spawned = 0;
    long done = 0, duringWrite = 0, torn = 0, lost = 0, tornDirectories = 0, byKind[3] = {};

    auto spawn = [&](int p_nSlot) {
        EKill mode = static_cast<EKill>(rng() % 3);
        kxtest::StepFaults faults;
        faults.sLayoutFile = path;
        if (mode == EKill::ekAfterOpen) {
            faults.nKillAfterOpen = 1 + static_cast<int>(rng() % 3);
        } else if (mode == EKill::ekAtCall) {
            faults.eFault = kxtest::StepFaults::EFault::efKill;
            faults.nAt = 1 + static_cast<int>(rng() % 30); // a save makes about a dozen calls
        }
        ++spawned;
        auto base = static_cast<int32_t>(spawned) * 100000;
        uint32_t childSeed = rng();
        shared->aInWrite[p_nSlot].store(0);
        pid_t pid = ::fork();
        if (pid == 0) {
            Saver(*shared, p_nSlot, base, path, faults, childSeed);
        }
        children[p_nSlot] = pid;
        modes[p_nSlot] = mode;
    };

    // After a kill: every key once, its own record in 2 to 52, one whole generation, and
    // nothing older than what a save under it reported.
    auto check = [&](const char* p_sWhen) {
        // What was reported before the look; the savers still running go on meanwhile.
        std::vector<int32_t> reportedBefore(kMaxKey);
        for (int32_t key = 1; key < kMaxKey; ++key) {
            reportedBefore[key] = shared->aReported[key].load();
        }
        kxtest::FileLook look = kxtest::Look(path);
        tornDirectories += look.bDirectoryWhole ? 0 : 1;
        torn += look.nTorn;
        for (int32_t key = 1; key < kMaxKey; ++key) {
            int32_t reported = reportedBefore[key];
            auto it = look.mGenerations.find(key);
            if (key <= kKeys && it == look.mGenerations.end()) {
                ++lost;
                ADD_FAILURE() << p_sWhen << ": key " << key << " is gone";
            } else if (reported != 0 && (it == look.mGenerations.end() || !it->second || *it->second < reported)) {
                ++lost;
                ADD_FAILURE() << p_sWhen << ": key " << key << " lost the save of generation " << reported;
            }
        }
        for (int32_t key = kSlots * kKeysPerSlot + 1; key <= kKeys; ++key) {
            EXPECT_EQ(look.mGenerations[key], std::optional<int32_t>(0)) << p_sWhen << ": key " << key;
        }
        EXPECT_TRUE(look.bDirectoryWhole) << p_sWhen;
        EXPECT_EQ(look.nTorn, 0) << p_sWhen;
    };

    auto reap = [&](int p_nSlot, bool p_bKill) {
        if (p_bKill) {
            ::kill(children[p_nSlot], SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(children[p_nSlot], &status, 0), children[p_nSlot]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver stopped by itself";
        children[p_nSlot] = 0;
        ++done;
        ++byKind[static_cast<int>(modes[p_nSlot])];
        duringWrite += shared->aInWrite[p_nSlot].load();
    };

    while (done < kills && !HasFailure()) {
        int running = 1 + static_cast<int>(rng() % kSlots);
        for (int s = 0; s < kSlots; ++s) {
            if (s < running && children[s] == 0) {
                spawn(s);
            } else if (s >= running && children[s] != 0) {
                reap(s, true);
                check("after stopping a saver");
            }
        }
        int victim = static_cast<int>(rng() % running);
        if (modes[victim] == EKill::ekRandomMoment) {
            kxtest::Pause(static_cast<long>(rng() % 3000));
            reap(victim, true);
        } else {
            reap(victim, false); // it kills itself
        }
        check("after a kill");
    }
    for (int s = 0; s < kSlots; ++s) {
        if (children[s] != 0) {
            reap(s, true);
        }
    }
    check("at the end");
    EXPECT_EQ(shared->nUnexpected.load(), 0);
    EXPECT_GT(shared->nSaves.load(), 0);
    std::printf("kill test (seed %u): %ld kills (%ld at random moments, %ld right after an open, %ld at a file call), "
                "%ld during a write; %d saves reported; torn layouts %ld, torn directories %ld, saves lost %ld\n",
                seed, done, byKind[0], byKind[1], byKind[2], duringWrite, shared->nSaves.load(), torn,
                tornDirectories, lost);
    ::munmap(memory, sizeof(Shared));
}
