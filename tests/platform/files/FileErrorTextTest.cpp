// A file error's text gives its reason once: the system's words only where they add to the
// error's own ("Permission denied" is said once, "No such file or directory" still explains
// "Path not found").

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>

#include "tests/support/TempDir.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/files/FileCalls.h>
#include <kolvex/files/RecordFile.h>

TEST(FileErrorText, TheReasonIsGivenOnceWhereTheSystemsWordsRepeatTheErrorsOwn) {
    struct Case {
        int nErrno;
        int32_t nNumber;
        const char* sAfterPath; // what follows 'PATH'
    };
    const Case cases[] = {{EACCES, kx::rtePermissionDenied, ""},
                          {ENOENT, kx::rtePathNotFound, " (No such file or directory)"},
                          {ENOSPC, kx::rteDiskFull, " (No space left on device)"}};
    kxtest::TempDir dir;
    const std::string path = (dir.Path() / "layout.dat").string();
    for (const Case& c : cases) {
        kx::files::FileCalls calls = kx::files::FileCalls::System();
        calls.Open = [&c](const char*, int, mode_t) {
            errno = c.nErrno;
            return -1;
        };
        kx::files::ScopedFileCalls failing(calls);
        try {
            kx::files::RecordFile file(path, 16, kx::files::EOpenMode::omReadWrite);
            ADD_FAILURE() << "opened despite errno " << c.nErrno;
        } catch (const kx::AutomationError& e) {
            EXPECT_EQ(e.Number(), c.nNumber);
            EXPECT_EQ(e.Description(), kx::RunTimeErrorText(c.nNumber) + ": '" + path + "'" + c.sAfterPath);
        }
    }
}
