// A store that cannot be written, and several processes on one store. The checks run in
// forked children; as root (where file modes stop nothing) the child first becomes the
// unprivileged user "nobody", so the store is refused by the system itself, not by a seam.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/InChild.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/WaitChild.h"
#include <kolvex/registry/RegApi.h>
#include <kolvex/registry/RegKey.h>

using namespace kx::registry;
using kxtest::InChild;
using kxtest::kCannotDropRoot;

namespace {

// Besides reading, this mask asks for write rights. Opening with it is what an unwritable store
// refuses, while KEY_READ on the same key still succeeds.
constexpr uint32_t kAccess = 0x2001F;

// The size passed is that of the string without a terminating zero, so a later Read compares equal
// to the plain text. A failed ASSERT here leaves just this helper; the calling test goes on.
void PutString(HKEY p_hRoot, const char* p_sPath, const char* p_sName, const std::string& p_sData) {
    Key k;
    ASSERT_EQ(RegCreateKeyEx(p_hRoot, p_sPath, 0, nullptr, 0, kAccess, nullptr, k.Receive(), nullptr), 0);
    ASSERT_EQ(RegSetValueEx(k.Get(), p_sName, 0, REG_SZ, reinterpret_cast<const uint8_t*>(p_sData.data()),
                            static_cast<uint32_t>(p_sData.size())),
              0);
}

// The result code goes out through p_nResult and the bytes are the return value. A failed open and
// a failed query both give an empty string, so callers check the code to tell a failure from an
// empty value.
std::string Read(HKEY p_hRoot, const char* p_sPath, const char* p_sName, uint32_t p_nSam,
                 int32_t& p_nResult) {
    Key k;
    p_nResult = RegOpenKeyEx(p_hRoot, p_sPath, 0, p_nSam, k.Receive());
    if (p_nResult != 0) {
        return {};
    }
    // The buffer exceeds the largest value written in these tests, 3000 bytes, so one call is
    // enough and no size query comes first.
    std::string buf(8192, '\0');
    uint32_t size = static_cast<uint32_t>(buf.size());
    p_nResult =
        RegQueryValueEx(k.Get(), p_sName, nullptr, nullptr, reinterpret_cast<uint8_t*>(buf.data()), &size);
    buf.resize(p_nResult == 0 ? size : 0);
    return buf;
}

// What a process that may read but not write the store sees.
int ChecksOnAReadOnlyStore() {
    // Each check has its own return number, which comes back through InChild and is printed by
    // Expect; 0 means that all of them held.
    int32_t rc = -1;
    HKEY h = 0;
    // SetUp created this key, so the refusal concerns the rights asked for and not a missing key.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Demo", 0, kAccess, &h) != ERROR_ACCESS_DENIED) {
        return 1;
    }
    if (Read(HKEY_CURRENT_USER, "Software\\Demo", "LayoutFile", KEY_READ, rc) != "/srv/app/layout.dat" ||
        rc != 0) {
        return 2;
    }
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, kAccess, nullptr, &h, nullptr) !=
        ERROR_ACCESS_DENIED) {
        return 3;
    }
    if (RegSetValueEx(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const uint8_t*>("x"), 1) !=
        ERROR_ACCESS_DENIED) {
        return 4;
    }
    if (RegDeleteKey(HKEY_CURRENT_USER, "Software\\Demo") != ERROR_ACCESS_DENIED) {
        return 5;
    }
    // A missing key is reported as missing even when write rights are asked for; the refusal must
    // not hide that.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, kAccess, &h) != ERROR_FILE_NOT_FOUND) {
        return 6;
    }
    // The refused calls must not have left a handle behind, and the Key inside Read has closed its
    // own by now.
    return RegistryStore::Instance().OpenHandles() == 0 ? 0 : 7;
}

class RegistryAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The child may be "nobody": it must reach the folder, and only the mode decides the rest.
        chmod(m_tmp.Dir().c_str(), 0755);
        // The key is written while the store is still writable; the tests take the rights away
        // afterwards.
        PutString(HKEY_CURRENT_USER, "Software\\Demo", "LayoutFile", "/srv/app/layout.dat");
        RegistryStore::Instance().Reset();
    }
    // GTEST_SKIP returns from this method alone, so the comparison below is not reached, but the
    // rest of the test body still runs.
    void Expect(int p_nStatus) {
        if (p_nStatus == kCannotDropRoot) {
            GTEST_SKIP() << "cannot switch to an unprivileged user here";
        }
        EXPECT_EQ(p_nStatus, 0) << "check " << p_nStatus << " failed";
    }
    kxtest::TempRegistry m_tmp;
};

} // namespace

TEST_F(RegistryAccessTest, AReadOnlyFileRefusesWriteRights) {
    // The folder is open to everyone here, so the file's own mode is the one reason for a refusal.
    chmod(m_tmp.Store().parent_path().c_str(), 0777);
    chmod(m_tmp.Store().c_str(), 0444);
    Expect(InChild(ChecksOnAReadOnlyStore, true));
}

TEST_F(RegistryAccessTest, AReadOnlyFolderRefusesWriteRights) {
    // This is the reverse case: the file may be written but its folder may not. SQLite needs to
    // create its journal beside the database, so a writable file is not enough.
    chmod(m_tmp.Store().parent_path().c_str(), 0555);
    chmod(m_tmp.Store().c_str(), 0666);
    Expect(InChild(ChecksOnAReadOnlyStore, true));
}

TEST_F(RegistryAccessTest, AStoreThatCannotBeCreatedRefusesWritesAndCreatesNothing) {
    chmod(m_tmp.Store().parent_path().c_str(), 0555);
    std::string missing = (m_tmp.Store().parent_path() / "new" / "registry.db").string();
    // The variable is set before the fork, so the child inherits the new path. Neither the folder
    // "new" nor the file exists, and the parent folder's mode keeps the child from making them.
    setenv("KOLVEX_REGISTRY", missing.c_str(), 1);
    Expect(InChild(
        [] {
            HKEY h = 0;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, kAccess, nullptr, &h, nullptr) !=
                ERROR_ACCESS_DENIED) {
                return 1;
            }
            if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, kAccess, &h) != ERROR_ACCESS_DENIED) {
                return 2;
            }
            // With read rights the same root opens although there is no store, so just the write
            // rights made the previous call fail.
            if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &h) != 0 || RegCloseKey(h) != 0) {
                return 3;
            }
            return 0;
        },
        true));
    // Looking for the folder and not the file also catches an attempt that made the folder and
    // then stopped.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(missing).parent_path()));
}

TEST_F(RegistryAccessTest, AKeyOpenedForWritingIsRefusedOnceTheStoreIsReadOnly) {
    Key k;
    // The key is opened while writing is allowed, so the handle holds write rights; the refusal
    // must come from the later write itself.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Demo", 0, kAccess, k.Receive()), 0);
    chmod(m_tmp.Store().parent_path().c_str(), 0555);
    chmod(m_tmp.Store().c_str(), 0444);
    // The child gets the plain handle number, which is valid there because fork copies the
    // process's memory. The parent's Key stays the owner.
    HKEY key = k.Get();
    Expect(InChild(
        [key] {
            return RegSetValueEx(key, "v", 0, REG_SZ, reinterpret_cast<const uint8_t*>("x"), 1) ==
                           ERROR_ACCESS_DENIED
                       ? 0
                       : 1;
        },
        true));
}

TEST_F(RegistryAccessTest, ProcessesWritingOneStoreNeverSeeHalfAValue) {
    constexpr int kWriters = 3;
    constexpr int kValues = 60;
    constexpr size_t kSize = 3000;
    // A value is one letter repeated, so a mix of two writes shows as a second letter. Writer 1 at
    // step 3 gives 7 + 3 = 10, which is 'K'; writer 0 at step 10 gives 'K' too, so the letter does
    // not name the writer.
    auto fill = [](int p_nWriter, int p_nI) {
        return std::string(kSize, static_cast<char>('A' + (p_nWriter * 7 + p_nI) % 26));
    };
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int rc = 0;
            for (int i = 0; i < kValues && rc == 0; ++i) {
                Key k;
                std::string own = "w" + std::to_string(w) + "_" + std::to_string(i);
                std::string data = fill(w, i);
                auto bytes = reinterpret_cast<const uint8_t*>(data.data());
                // Each step writes one value under a name of its own and one under the name the
                // writers share. The first proves that nothing is lost, the second that nothing is
                // torn.
                if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, kAccess, nullptr,
                                   k.Receive(), nullptr) != 0 ||
                    RegSetValueEx(k.Get(), own.c_str(), 0, REG_BINARY, bytes, kSize) != 0 ||
                    RegSetValueEx(k.Get(), "shared", 0, REG_BINARY, bytes, kSize) != 0) {
                    rc = 1;
                }
                // Every read of the value all write sees one writer's bytes, whole.
                int32_t result = -1;
                std::string seen = Read(HKEY_CURRENT_USER, "Software\\Shared", "shared", KEY_READ, result);
                // The size is tested first, so seen[0] is read just when there are bytes.
                if (result != 0 || seen.size() != kSize ||
                    seen.find_first_not_of(seen[0]) != std::string::npos) {
                    rc = 2;
                }
            }
            // The child must leave here, or it would go on with the parent's part of the test.
            // _exit also skips the exit handlers and static destructors inherited from the parent.
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        kxtest::WaitChild(pid, &status, "a writer");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
    }
    // All writers have ended, so their 3 * 60 = 180 own values must be there. The shared value
    // could not show a lost write, as later writes replace it.
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            int32_t result = -1;
            std::string own = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Shared", own.c_str(), KEY_READ, result), fill(w, i));
        }
    }
}
