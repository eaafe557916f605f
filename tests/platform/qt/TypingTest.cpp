// Typing into a text box of a property page shown in the sheet, with real keys: the caret
// and the selection stay where the keys put them while the box's Change reaction writes the
// width into the model and marks the page changed.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "addon/QzListAddon.h"
#include "pages/ppColumnHeaders.h"
#include "pages/ppGeneral.h"
#include "tests/platform/qt/AddOnSheet.h"
#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempDir.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>

#include <QLineEdit>
#include <QTabWidget>
#include <QWindow>

namespace {

using kx::forms::TextBox;
using kxqttest::Later;

int g_nArgc = 0;

TEST(QtTyping, TheColumnsPagesWidthBoxKeepsTheCaretWhileItsChangeWritesTheModel) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    kxqttest::AddOnSheet fixture;
    auto& form = fixture.oForm;
    auto& addOn = fixture.oAddOn;
    auto& columns = fixture.oColumns;
    auto& sheet = fixture.oSheet;

    auto txt = columns->ControlOf<TextBox>("txtWidth");
    auto WidthOfFirst = [&] {
        kx::Variant first(int32_t{1});
        return addOn->Columns()->Item(first)->Width();
    };
    QLineEdit* edit = nullptr;
    auto key = [&](Qt::Key p_eKey, Qt::KeyboardModifiers p_eMods = {}) {
        QTest::keyClick(edit->window()->windowHandle(), p_eKey, p_eMods);
    };
    Later later;
    later.When("the sheet is shown", [] { return QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget()->isVisible(); }, [&] {
        auto* tabs = qobject_cast<QTabWidget*>(ui.WidgetOf(*sheet->Tabs()));
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        edit = qobject_cast<QLineEdit*>(ui.WidgetOf(*txt));
        ASSERT_TRUE(edit != nullptr && edit->isVisible());
        ASSERT_EQ(edit->text(), "1440");
        // A click into the text, End, BackSpace twice, 7.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        key(Qt::Key_End);
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        key(Qt::Key_7);
        EXPECT_EQ(edit->text(), "147");
        EXPECT_EQ(txt->Text(), "147");
        EXPECT_EQ(WidthOfFirst(), 147);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->cursorPosition(), 3);
        // The caret in the middle stays there.
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        key(Qt::Key_0);
        EXPECT_EQ(edit->text(), "1047");
        EXPECT_EQ(edit->cursorPosition(), 2);
        // Everything selected, then typed over.
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(edit->selectedText(), "1047");
        key(Qt::Key_2);
        key(Qt::Key_5);
        EXPECT_EQ(edit->text(), "25");
        EXPECT_EQ(WidthOfFirst(), 25);
        // The program writing the text the box already holds moves neither caret nor selection.
        key(Qt::Key_Home, Qt::ShiftModifier);
        txt->SetText("25");
        EXPECT_EQ(edit->selectedText(), "25");
        EXPECT_EQ(edit->cursorPosition(), 0);
        QTest::mouseClick(ui.WidgetOf(*sheet->OkButton()), Qt::LeftButton);
    });
    sheet->Show(kx::forms::vbModal);
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_FALSE(sheet->IsLoaded());
    EXPECT_TRUE(ui.Errors().empty());
    form->Unload();
}

} // namespace
