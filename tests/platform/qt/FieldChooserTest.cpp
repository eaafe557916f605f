// The add-on's own field chooser, shown by the Qt backend as it stands: the user unticks a
// column with the mouse, moves one up with the arrow button, and confirms with Enter; or
// leaves with Escape.

#include <memory>

#include <gtest/gtest.h>

#include "addon/frmFieldChooser.h"
#include "tests/addon/ModelFixture.h"
#include "tests/platform/qt/QtUser.h"
#include <kolvex/qt/QtBackend.h>

#include <QTreeWidget>
#include <QWindow>

namespace {

int g_nArgc = 0;

TEST(QtFieldChooser, TheAddOnsDialogRunsOnRealWidgets) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    struct Case {
        const char* sName;
        std::function<void(kx::qt::QtBackend&, kolvex::frmFieldChooser&)> fnUser;
        std::vector<std::string> aState;
        kx::VBool bCancelled;
    };
    const std::vector<Case> cases{
        {"B unticked, C moved up, Enter in the list",
         [](auto& ui, kolvex::frmFieldChooser& dlg) {
             auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*dlg.lvColumns));
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*tree, 1));
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                               tree->visualItemRect(tree->topLevelItem(2)).center());
             QTest::mouseClick(ui.WidgetOf(*dlg.btUp), Qt::LeftButton);
             EXPECT_EQ(tree->topLevelItem(1)->text(0), "C");
             EXPECT_EQ(tree->topLevelItem(2)->checkState(0), Qt::Unchecked);
             // Enter on the focused arrow button presses it again; from the list it is OK's.
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                               tree->visualItemRect(tree->topLevelItem(1)).center());
             QTest::keyClick(ui.WindowOf(dlg)->windowHandle(), Qt::Key_Return);
         },
         {"A:-1:1", "B:0:1", "C:-1:2"}, kx::vbFalse},
        {"Escape",
         [](auto& ui, kolvex::frmFieldChooser& dlg) {
             QTest::keyClick(ui.WindowOf(dlg)->windowHandle(), Qt::Key_Escape);
         },
         {"A:-1:1", "B:-1:2", "C:-1:3"}, kx::vbTrue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        auto cols = kxtest::ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, -1, 3}});
        auto dlg = std::make_shared<kolvex::frmFieldChooser>();
        dlg->SetColumns(cols);
        kxqttest::Later later;
        later.When("the chooser is shown",
                   [&] { return ui.WindowOf(*dlg) != nullptr && ui.WindowOf(*dlg)->isActiveWindow(); },
                   [&] { c.fnUser(ui, *dlg); });
        dlg->Show(kx::forms::vbModal);
        EXPECT_TRUE(later.Done()) << later.Why();
        EXPECT_EQ(kxtest::StateOf(*cols), c.aState);
        EXPECT_EQ(dlg->IsCancaled(), c.bCancelled);
    }
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

} // namespace
