// Whether the add-on's load found a layout under its key, as a host asks it late-bound
// before it offers a first layout of its own: a layout it used or one it could not read
// counts; no file, another key and an emptied layout do not.

#include <gtest/gtest.h>

#include <string>

#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ReportedErrors.h"

using kxtest::LayoutBytes;

namespace {

class StoredLayoutFound : public kxtest::StoredAddonTest {};

TEST_F(StoredLayoutFound, ALayoutUsedOrUnreadCountsAndNoneDoesNot) {
    const std::string directory = LayoutBytes::Directory({{1, 2}});
    struct Case {
        const char* sWhat;
        bool bFile;
        std::string sBytes;
        int32_t nKey;
        bool bFound;
    };
    for (const Case& c :
         {Case{"no file", false, "", 1, false},
          Case{"a layout under the key", true, directory + LayoutBytes::Layout(kxtest::TwoHidden()), 1, true},
          Case{"another key", true, directory + LayoutBytes::Layout(kxtest::TwoHidden()), 7, false},
          Case{"key 0", true, directory + LayoutBytes::Layout(kxtest::TwoHidden()), 0, false},
          Case{"an emptied layout", true, directory + LayoutBytes::Layout({}), 1, false},
          // The directory names record 60, which no layout can be in.
          Case{"a damaged file", true, LayoutBytes::Directory({{1, 60}}), 1, true}}) {
        Unload();
        m_oStored.reset();
        std::filesystem::remove(LayoutPath());
        if (c.bFile) {
            WriteLayoutFile(c.sBytes);
        }
        kxtest::ReportedErrors reported;
        Load(Properties(c.nKey));
        EXPECT_EQ(kx::CallMethod(addon, "HasStoredLayout").ToBool() != kx::vbFalse, c.bFound) << c.sWhat;
        // Only the damaged file is reported, by the load.
        EXPECT_EQ(reported.aReports.size(), std::string(c.sWhat) == "a damaged file" ? 1u : 0u) << c.sWhat;
        Unload();
    }
}

} // namespace
