// Several processes at once on one layout file, one registry store and one stored form:
// nobody's entry is lost, every saved layout reads back as its owner last saved it, and a
// stored form is always one writer's whole document.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "model/IniBrowser.h"
#include "model/Registry.h"
#include <kolvex/forms/Label.h>
#include <kolvex/registry/RegistryStore.h>

#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/WaitChild.h"

namespace {

using kx::container::EFormMode;
using kx::container::StoredForm;
namespace reg {
constexpr int32_t kUser = static_cast<int32_t>(0x80000001u);
}

// Runs each function in a child process of its own, all released at once, and waits for
// them: their exit statuses, 0 for success. A child that throws exits with 99.
std::vector<int> RunAtOnce(const std::vector<std::function<int()>>& p_aChildren) {
    kx::registry::RegistryStore::Instance().Reset(); // no connection crosses a fork
    int start[2];
    if (::pipe(start) != 0) {
        return {};
    }
    std::vector<pid_t> pids;
    for (const auto& fn : p_aChildren) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            int rc = ::read(start[0], &go, 1) == 0 ? 0 : 98; // the parent closes: all go
            try {
                rc = rc == 0 ? fn() : rc;
            } catch (...) {
                rc = 99;
            }
            ::_exit(rc);
        }
        pids.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<int> out;
    for (pid_t pid : pids) {
        int status = 0;
        kxtest::WaitChild(pid, &status, "a process of the run at once");
        out.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return out;
}

// One process's layout of round r under its key: as many columns as the process number
// plus one, the first telling whose, which key and which round.
std::shared_ptr<kolvex::LColumns> LayoutOf(int p_nProcess, int32_t p_nKey, int p_nRound) {
    auto cols = std::make_shared<kolvex::LColumns>();
    for (int i = 1; i <= p_nProcess + 1; ++i) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey("K" + std::to_string(i));
        col->SetIndex(i);
        col->SetPosition(i);
        col->SetVisible(-1);
        col->SetWidth(p_nRound * 10 + i);
        col->SetTag(i == 1 ? "p" + std::to_string(p_nProcess) + " k" + std::to_string(p_nKey) + " r" +
                                 std::to_string(p_nRound)
                           : "");
        cols->Add(col);
    }
    return cols;
}

class ProcessesAtOnce : public kxtest::StoredAddonTest {};

TEST_F(ProcessesAtOnce, FourProcessesSavingIntoOneLayoutFileLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kFreshKeys = 12;   // 48 layouts: the file holds 51
    constexpr int kOverwrites = 240; // each of a process's layouts twenty times
    const std::string file = LayoutPath().string();
    // A process's keys come back through a pipe of its own, in the order it got them.
    std::array<std::array<int, 2>, kProcesses> pipes{};
    for (auto& p : pipes) {
        ASSERT_EQ(::pipe(p.data()), 0);
    }
    std::vector<std::function<int()>> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.emplace_back([&, p] {
            kolvex::IniBrowser browser;
            std::vector<int32_t> keys;
            for (int k = 0; k < kFreshKeys; ++k) {
                int32_t key = 0;
                if (browser.SaveInfo(file, key, LayoutOf(p, 0, 0)) != key || key <= 0) {
                    return 1;
                }
                keys.push_back(key);
            }
            for (int s = 0; s < kOverwrites; ++s) {
                int32_t key = keys[static_cast<size_t>(s % kFreshKeys)];
                if (browser.SaveInfo(file, key, LayoutOf(p, key, s / kFreshKeys)) != key) {
                    return 2;
                }
            }
            ssize_t size = static_cast<ssize_t>(keys.size() * sizeof(int32_t));
            return ::write(pipes[static_cast<size_t>(p)][1], keys.data(), keys.size() * sizeof(int32_t)) ==
                           size
                       ? 0
                       : 3;
        });
    }
    const std::vector<int> statuses = RunAtOnce(children);
    EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));

    // Every key appears once in the directory with a record of its own, and each layout
    // reads back as its owner last saved it.
    kolvex::TLayoutRecord directory;
    {
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(directory.Bytes().data()), kolvex::TLayoutRecord::kSize);
    }
    ASSERT_EQ(directory.Count(), kProcesses * kFreshKeys);
    std::set<int32_t> keys, records;
    for (int32_t i = 0; i < directory.Count(); ++i) {
        keys.insert(directory.Index(i));
        records.insert(directory.Position(i));
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(kProcesses * kFreshKeys));
    EXPECT_EQ(records.size(), static_cast<size_t>(kProcesses * kFreshKeys));
    EXPECT_EQ(std::filesystem::file_size(file), (kProcesses * kFreshKeys + 1) * kolvex::TLayoutRecord::kSize);
    kolvex::IniBrowser browser;
    for (int p = 0; p < kProcesses; ++p) {
        std::vector<int32_t> own(kFreshKeys);
        ::close(pipes[static_cast<size_t>(p)][1]);
        ASSERT_EQ(::read(pipes[static_cast<size_t>(p)][0], own.data(), own.size() * sizeof(int32_t)),
                  static_cast<ssize_t>(own.size() * sizeof(int32_t)));
        ::close(pipes[static_cast<size_t>(p)][0]);
        for (int32_t key : own) {
            SCOPED_TRACE("process " + std::to_string(p) + ", key " + std::to_string(key));
            EXPECT_TRUE(keys.contains(key));
            auto back = browser.LoadInfo(file, key);
            ASSERT_TRUE(back);
            auto want = LayoutOf(p, key, kOverwrites / kFreshKeys - 1);
            ASSERT_EQ(back->Count(), want->Count());
            auto w = want->begin();
            for (const auto& col : *back) {
                EXPECT_EQ(col->Tag(), (*w)->Tag());
                EXPECT_EQ(col->Width(), (*w)->Width());
                EXPECT_EQ(col->Key(), (*w)->Key());
                ++w;
            }
        }
    }
}

TEST_F(ProcessesAtOnce, FourProcessesWritingTheRegistryStoreLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kRounds = 40;
    auto own = [](int p, int r) { return "p" + std::to_string(p) + " r" + std::to_string(r); };
    std::vector<std::function<int()>> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.emplace_back([&, p] {
            const kolvex::Registry reg;
            for (int r = 0; r < kRounds; ++r) {
                // The same keys come to life in every process at once; the shared value is
                // each one's in turn.
                const std::string key = "Software\\Kolvex\\Shared\\Key" + std::to_string(r % 8);
                if (!reg.UpdateKey(reg::kUser, key, "p" + std::to_string(p) + "_" + std::to_string(r),
                                   own(p, r)) ||
                    !reg.UpdateKey(reg::kUser, "Software\\Kolvex\\Shared", "last", own(p, r))) {
                    return 1;
                }
                std::string seen;
                if (!reg.GetKeyValue(reg::kUser, "Software\\Kolvex\\Shared", "last", seen) ||
                    seen.size() < 5 || seen[0] != 'p' || seen.find(" r") == std::string::npos) {
                    return 2;
                }
                if (reg.LoadString(reg::kUser, "Software\\Kolvex\\Shared", "first", own(p, r)).empty()) {
                    return 3;
                }
            }
            return 0;
        });
    }
    EXPECT_EQ(RunAtOnce(children), std::vector<int>(kProcesses, 0));
    const kolvex::Registry reg;
    for (int p = 0; p < kProcesses; ++p) {
        for (int r = 0; r < kRounds; ++r) {
            std::string value;
            EXPECT_TRUE(reg.GetKeyValue(reg::kUser, "Software\\Kolvex\\Shared\\Key" + std::to_string(r % 8),
                                        "p" + std::to_string(p) + "_" + std::to_string(r), value));
            EXPECT_EQ(value, own(p, r));
        }
    }
    // The default written once, by whichever process came first, and kept.
    std::string first;
    EXPECT_TRUE(reg.GetKeyValue(reg::kUser, "Software\\Kolvex\\Shared", "first", first));
    EXPECT_EQ(first.substr(first.find(' ')), " r0");
    EXPECT_EQ(kx::registry::RegistryStore::Instance().OpenHandles(), 0U);
}

TEST_F(ProcessesAtOnce, TwoProcessesStoringOneFormLeaveOneWholeForm) {
    constexpr int kRounds = 30;
    constexpr int kReads = 200;
    nlohmann::json form = {
        {"format", "kolvex-form/1"},
        {"class", "Form"},
        {"name", "frmStored"},
        {"controls",
         {{{"class", "ListView"},
           {"name", "ListView1"},
           {"settings", {{"View", "report"}}},
           {"columnHeaders", {{{"Text", "Column1"}, {"Key", "K1"}, {"Width", 1440}}}}},
          {{"class", "Label"}, {"name", "lbl1"}, {"settings", {{"Caption", "none"}}}},
          {{"class", "Label"}, {"name", "lbl2"}, {"settings", {{"Caption", "none"}}}},
          {{"class", "Kolvex.QzListAddon"}, {"name", "QzListAddon1"}, {"properties", Properties(1)}}}}};
    std::ofstream(FormPath()) << form.dump(2);
    auto mark = [](int p, int r) { return "w" + std::to_string(p) + " r" + std::to_string(r); };
    // What a reader finds: the two labels of one writer's one round, never a mix.
    auto whole = [](const nlohmann::json& p_j) {
        const auto& c = p_j.at("controls");
        return c.at(1).at("settings").at("Caption") == c.at(2).at("settings").at("Caption");
    };
    std::vector<std::function<int()>> children;
    for (int p = 0; p < 2; ++p) {
        children.emplace_back([&, p] {
            kx::container::ClassLoader loader;
            auto stored = StoredForm::Load(FormPath(), EFormMode::fmDesign, loader);
            for (int r = 0; r < kRounds; ++r) {
                stored->GetForm()->ControlOf<kx::forms::Label>("lbl1")->SetCaption(mark(p, r));
                stored->GetForm()->ControlOf<kx::forms::Label>("lbl2")->SetCaption(mark(p, r));
                stored->Save();
            }
            return 0;
        });
    }
    children.emplace_back([&] {
        for (int i = 0; i < kReads; ++i) {
            std::ifstream in(FormPath(), std::ios::binary);
            nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
            if (j.is_discarded()) {
                return 1;
            }
            if (!whole(j)) {
                return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(RunAtOnce(children), (std::vector<int>{0, 0, 0}));
    std::ifstream in(FormPath(), std::ios::binary);
    nlohmann::json last = nlohmann::json::parse(in);
    const std::string caption = last["controls"][1]["settings"]["Caption"];
    EXPECT_TRUE(caption == mark(0, kRounds - 1) || caption == mark(1, kRounds - 1)) << caption;
    EXPECT_TRUE(whole(last));
    // The form loads as it was stored, and so does the layout both wrote under key 1.
    kx::container::ClassLoader loader;
    EXPECT_NO_THROW(StoredForm::Load(FormPath(), EFormMode::fmDesign, loader));
    auto layout = kolvex::IniBrowser().LoadInfo(LayoutPath().string(), 1);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Count(), 1);
}

} // namespace
