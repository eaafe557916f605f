// The add-on's property sheet as the designer sees it, on the real widgets: each page fills
// its tab, a locked box looks read only and shows no focus ring, every caption fits its
// button with the style's margins, and a label's text stands on the line of its field's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/qt/AddOnSheet.h"
#include "tests/platform/qt/QtUser.h"
#include <kolvex/qt/QtBackend.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

namespace {

using kxqttest::Later;

int g_nArgc = 0;

// The first and last rows and the first column (in the widget) where its text is inked:
// dark pixels, left of p_nRightEnd so that a combo box's arrow does not count.
struct Ink {
    int nTop = -1;
    int nLeft = -1;
};

Ink InkOf(QWidget& p_w, int p_nRightEnd) {
    const QImage img = p_w.grab().toImage();
    Ink ink;
    for (int y = 2; y < img.height() - 2; ++y) {
        for (int x = 2; x < std::min(img.width() - 2, p_nRightEnd); ++x) {
            if (QColor(img.pixel(x, y)).lightness() < 100) {
                if (ink.nTop < 0) {
                    ink.nTop = y;
                }
                if (ink.nLeft < 0 || x < ink.nLeft) {
                    ink.nLeft = x;
                }
            }
        }
    }
    return ink;
}

TEST(QtDesignPages, EachPageFillsItsTabLockedBoxesLookLockedCaptionsFitLabelsLineUp) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    kxqttest::AddOnSheet fixture;
    auto& general = fixture.oGeneral;
    auto& columns = fixture.oColumns;
    auto& sheet = fixture.oSheet;
    auto widget = [&](const kx::forms::Form& p_page, const char* p_sName) -> QWidget* {
        auto c = p_page.ControlOf<kx::forms::Control>(p_sName);
        return c ? ui.WidgetOf(*c) : nullptr;
    };
    // A label's text against its field's, in the window: the same top line, within a pixel.
    auto lineUp = [&](const kx::forms::Form& p_page, const char* p_sLabel, const char* p_sField) {
        QWidget* label = widget(p_page, p_sLabel);
        QWidget* field = widget(p_page, p_sField);
        ASSERT_TRUE(label != nullptr && field != nullptr) << p_sLabel;
        const Ink l = InkOf(*label, label->width());
        const Ink f = InkOf(*field, field->width() / 2);
        ASSERT_TRUE(l.nTop >= 0 && f.nTop >= 0) << p_sLabel << " or " << p_sField << " shows no text";
        const int labelTop = label->mapTo(label->window(), QPoint(0, l.nTop)).y();
        const int fieldTop = field->mapTo(field->window(), QPoint(0, f.nTop)).y();
        EXPECT_NEAR(labelTop, fieldTop, 1) << p_sLabel << " against " << p_sField;
    };
    Later later;
    later.When("the sheet is shown", [] { return QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget()->isVisible(); }, [&] {
        auto* tabs = qobject_cast<QTabWidget*>(ui.WidgetOf(*sheet->Tabs()));
        ASSERT_NE(tabs, nullptr);
        // The Config box holds a plain name here, so that its text starts with a capital.
        widget(*general, "txtIniFile")->setProperty("text", QStringLiteral("TestFile.dat"));
        for (int tab = 0; tab < 2; ++tab) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
            QWidget* area = tabs->widget(tab);
            QWidget* page = area->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(page, nullptr) << "tab " << tab;
            EXPECT_EQ(page->geometry(), area->rect()) << "tab " << tab << ": the page does not fill it";
        }
        // Captions fit their buttons with the style's own margins on both sides.
        for (QPushButton* b : tabs->window()->findChildren<QPushButton*>()) {
            if (b->text().isEmpty()) {
                continue;
            }
            const int margins = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                                2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + margins, b->width())
                << "\"" << b->text().toStdString() << "\" does not fit its button";
        }
        // Labels: the General page's two in one column, each on its field's line.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        lineUp(*general, "lblLists", "cmbLists");
        lineUp(*general, "lblIniFile", "txtIniFile");
        const Ink lists = InkOf(*widget(*general, "lblLists"), 1000);
        const Ink config = InkOf(*widget(*general, "lblIniFile"), 1000);
        EXPECT_NEAR(widget(*general, "lblLists")->x() + lists.nLeft, widget(*general, "lblIniFile")->x() + config.nLeft,
                    1);

        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        lineUp(*columns, "lblWidth", "txtWidth");
        // The locked boxes: read only, grey, and the same with the focus as without (given
        // by the program, which selects nothing); the open box next to them shows its focus.
        auto* text = qobject_cast<QLineEdit*>(widget(*columns, "txtText"));
        auto* width = qobject_cast<QLineEdit*>(widget(*columns, "txtWidth"));
        auto* index = qobject_cast<QLineEdit*>(widget(*columns, "txtIndex"));
        ASSERT_TRUE(text != nullptr && width != nullptr && index != nullptr);
        for (QLineEdit* locked : {text, index}) {
            EXPECT_TRUE(locked->isReadOnly());
            const QColor inside(locked->grab().toImage().pixel(locked->width() - 6, locked->height() / 2));
            EXPECT_LT(inside.lightness(), 250) << locked->objectName().toStdString() << " looks white";
        }
        width->setFocus(Qt::OtherFocusReason);
        const QImage textUnfocused = text->grab().toImage();
        const QImage widthFocused = width->grab().toImage();
        text->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(text->hasFocus());
        EXPECT_EQ(text->grab().toImage(), textUnfocused) << "the locked box shows a focus ring";
        EXPECT_NE(width->grab().toImage(), widthFocused) << "the open box shows no focus";
        QTest::mouseClick(ui.WidgetOf(*sheet->CancelButton()), Qt::LeftButton);
    });
    sheet->Show(kx::forms::vbModal);
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_FALSE(sheet->IsLoaded());
    EXPECT_TRUE(ui.Errors().empty());
    fixture.oForm->Unload();
}

} // namespace
