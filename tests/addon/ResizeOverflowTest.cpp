// A divider dragged to a width no Long holds: the resize fails with error 6 (reported, as
// every error of the header's events is) and the model, and so the layout file, keep the
// widths the resize started from, not one of its steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/IniBrowser.h"
#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ReportedErrors.h"

using kxtest::LayoutBytes;
using Strings = std::vector<std::string>;

namespace {

class ResizeOverflow : public kxtest::StoredAddonTest {};

} // namespace

TEST_F(ResizeOverflow, AFailedResizeKeepsTheWidthsItStartedFrom) {
    struct Case {
        const char* sWhat;
        std::vector<float> aSteps; // each a step under way, the last also the end
        int32_t nWidth;            // Column1's in the model and the file afterwards
    };
    const Case cases[] = {
        {"at the end", {1500, 1800, 3e9f}, 1200},
        // The resize goes on from there, and its end is read as ever.
        {"at the first step", {3e9f, 1800}, 1800},
        // 2147483647 is no float: it rounds up to 2147483648, a Long's range just passed.
        {"at the largest Long", {2147483647.0f}, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        Unload();
        m_oStored.reset();
        WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(kxtest::TwoHidden()));
        Load(Properties(1));
        Strings expected = Model();
        expected[0] = "Column1:" + std::to_string(c.nWidth) + ":-1:1";
        kxtest::ReportedErrors errors;
        ui.User().ClickHeader(*lv, 1);
        ui.User().DragDivider(*lv, 1, c.aSteps);
        ASSERT_FALSE(errors.aReports.empty());
        EXPECT_EQ(errors.aReports.front().nNumber, 6);
        EXPECT_EQ(Model(), expected);
        EXPECT_EQ(HeaderWidths()[0], static_cast<float>(c.nWidth)); // the next resize can read it
        // A resize after it works as ever.
        ui.User().ClickHeader(*lv, 1);
        ui.User().DragDivider(*lv, 3, {2000});
        EXPECT_EQ(Model()[2], "Column3:2000:-1:2");
        EXPECT_EQ(Model()[0], expected[0]);
        Unload(); // saves
        kolvex::IniBrowser browser;
        const std::shared_ptr<kolvex::LColumns> saved = browser.LoadInfo(LayoutPath().string(), 1);
        ASSERT_TRUE(saved);
        kx::Variant first(int32_t{1});
        EXPECT_EQ(saved->Item(first)->Width(), c.nWidth);
    }
}
