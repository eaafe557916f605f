// The program's own life while the user is in the add-on's popup menu, its field chooser or
// a divider drag: the view, its window, the model (the first, or one the program set since) or the add-on deleted, or the application
// quitting, from a timer in the loop that runs then. What is open closes as its Cancel does,
// the layout file keeps the layout in effect before, and nothing freed is touched (run it in
// the sanitizer build). No QtBackend of the test's own: the add-ons share theirs, which the
// last one takes with it.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "tests/platform/qt/QtUser.h"
#include "tests/platform/qt/header/AdoptedFixture.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>

namespace {

const std::vector<std::string> kKeys{"A", "B", "C", "D"};

QStandardItemModel* KeyedModel() {
    auto* model = new QStandardItemModel();
    for (size_t c = 0; c < kKeys.size(); ++c) {
        auto* item = new QStandardItem(QString::fromStdString("Col " + kKeys[c]));
        item->setData(QString::fromStdString(kKeys[c]), Qt::UserRole);
        model->setHorizontalHeaderItem(static_cast<int>(c), item);
    }
    model->setRowCount(3);
    return model;
}

// A window holding a table over a model of keyed columns, each deletable on its own.
struct Program {
    Program() : window(std::make_unique<QWidget>()), model(KeyedModel()) {
        window->setObjectName("frmOrders");
        view = new QTableView(window.get());
        view->setModel(model);
        view->horizontalHeader()->setSectionsMovable(true);
        (new QVBoxLayout(window.get()))->addWidget(view);
        window->setGeometry(40, 40, 640, 420);
    }
    ~Program() {
        addon.reset();
        window.reset();
        delete model;
        delete second;
    }
    // The program gives the view a new model of the same columns; the add-on follows it.
    void SwapModel() {
        second = KeyedModel();
        view->setModel(second);
        QCoreApplication::processEvents();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QHeaderView& Header() { return *view->horizontalHeader(); }
    // "key:width" from left to right, hidden sections as "key:-".
    std::string Shown() {
        std::string out;
        for (int v = 0; v < Header().count(); ++v) {
            const int l = Header().logicalIndex(v);
            out += (out.empty() ? "" : " ") + kKeys[static_cast<size_t>(l)] + ":" +
                   (Header().isSectionHidden(l) ? "-" : std::to_string(Header().sectionSize(l)));
        }
        return out;
    }

    std::unique_ptr<QWidget> window;
    QPointer<QTableView> view;
    QPointer<QStandardItemModel> model;
    QPointer<QStandardItemModel> second;
    std::unique_ptr<kx::qt::HeaderAddon> addon;
};

enum class EGoes { View, Window, Model, NewModel, Addon, Application };
enum class EDuring { Popup, Chooser, DividerDrag, HeaderDrag };

QMenu* OpenMenu() {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return m != nullptr && m->isVisible() ? m : nullptr;
}
QWidget* OpenChooser() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == "frmFieldChooser" && w->isVisible() ? w : nullptr;
}
bool NothingOpen() {
    if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "frmFieldChooser" && w->isVisible()) {
            return false;
        }
    }
    return true;
}

class QtProgramLife : public kxtest::AdoptedFixture<::testing::TestWithParam<std::tuple<EGoes, EDuring>>> {
protected:
    static void ShowOn(Program& p_p) {
        p_p.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p_p.window.get()));
        p_p.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p_p.window.get()));
    }
    // The layout the file holds before the test's action: B hidden through the chooser.
    void SaveFirstLayout() {
        Program p;
        p.addon = std::make_unique<kx::qt::HeaderAddon>(&p.Header(), Options());
        ShowOn(p);
        kxqttest::Later later;
        later.When(
            "the popup", [] { return OpenMenu() != nullptr; },
            [] {
                QMenu* m = OpenMenu();
                QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[0]).center());
            });
        later.When(
            "the field chooser", [] { return OpenChooser() != nullptr; },
            [] {
                QWidget* w = OpenChooser();
                auto* list = w->findChild<QTreeWidget*>("lvColumns");
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*list, 1));
                QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
            });
        QTest::mouseClick(p.Header().viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(p.Header(), 0));
        ASSERT_TRUE(later.Done()) << later.Why();
        ASSERT_EQ(p.Shown(), "B:- A:100 C:100 D:100");
    }
    // What a new view of the same columns shows from the file.
    std::string Restored() {
        Program p;
        p.addon = std::make_unique<kx::qt::HeaderAddon>(&p.Header(), Options());
        return p.Shown();
    }

};

// The program's action, from inside whatever loop runs when it comes.
void Goes(Program& p_p, EGoes p_eGoes) {
    switch (p_eGoes) {
    case EGoes::View:
        delete p_p.view.data();
        break;
    case EGoes::Window:
        p_p.window.reset();
        break;
    case EGoes::Model:
        delete p_p.model.data();
        break;
    case EGoes::NewModel:
        delete p_p.second.data();
        break;
    case EGoes::Addon:
        p_p.addon.reset();
        break;
    case EGoes::Application:
        QCoreApplication::quit();
        break;
    }
}

TEST_P(QtProgramLife, WhatTheUserHasOpenClosesAsCancelledAndTheFileKeepsTheLayoutBefore) {
    const EGoes goes = std::get<0>(GetParam());
    const EDuring during = std::get<1>(GetParam());
    SaveFirstLayout();
    {
        {
            auto p = std::make_unique<Program>();
            p->addon = std::make_unique<kx::qt::HeaderAddon>(&p->Header(), Options());
            ShowOn(*p);
            ASSERT_EQ(p->Shown(), "B:- A:100 C:100 D:100");
            if (goes == EGoes::NewModel) {
                p->SwapModel();
                ASSERT_EQ(p->Shown(), "B:- A:100 C:100 D:100");
            }
            QHeaderView& h = p->Header();
            QPointer<QWidget> viewport = h.viewport();
            const QPoint divider = kxqttest::Divider(h, 2);
            kxqttest::Later later;
            // The user's part, started from the application's own loop for the quitting case.
            auto user = [&] {
                if (during == EDuring::DividerDrag || during == EDuring::HeaderDrag) {
                    // C's divider 40 pixels wider, or D on its way in front of A, the button
                    // still down.
                    const bool divide = during == EDuring::DividerDrag;
                    const QPoint from = divide ? divider : kxqttest::SectionMiddle(h, 3);
                    const QPoint step = divide ? QPoint(10, 0) : QPoint(-60, 0);
                    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
                    for (int i = 1; i <= 4; ++i) {
                        QTest::mouseMove(viewport, from + step * i);
                    }
                    QTimer::singleShot(0, [&] { Goes(*p, goes); });
                    QCoreApplication::processEvents();
                    if (viewport && goes != EGoes::Application) { // no input reaches a program that quit
                        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + step * 4);
                    }
                    return;
                }
                later.When(
                    "the popup", [] { return OpenMenu() != nullptr; },
                    [&] {
                        if (during == EDuring::Popup) {
                            Goes(*p, goes);
                            return;
                        }
                        QMenu* m = OpenMenu();
                        QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
                        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[0]).center());
                    });
                if (during == EDuring::Chooser) {
                    later.When(
                        "the field chooser", [] { return OpenChooser() != nullptr; },
                        [&] {
                            // C unticked, not confirmed: the program's end is no OK.
                            auto* list = OpenChooser()->findChild<QTreeWidget*>("lvColumns");
                            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                              kxqttest::CheckPoint(*list, 2));
                            Goes(*p, goes);
                        });
                }
                // The menu opens as the button goes down, and its loop runs until the press returns.
                const QPoint at = kxqttest::SectionMiddle(h, 0);
                QTest::mousePress(viewport, Qt::RightButton, {}, at);
                if (viewport) {
                    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
                }
            };
            if (goes == EGoes::Application) {
                QTimer::singleShot(0, user);
                QApplication::exec();
            } else {
                user();
            }
            EXPECT_TRUE(later.Done()) << later.Why();
            EXPECT_TRUE(NothingOpen());
            p.reset(); // what is left goes as the program's end has it: the add-on first
            EXPECT_TRUE(NothingOpen());
            EXPECT_EQ(Restored(), "B:- A:100 C:100 D:100");
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<EGoes, EDuring>>& p_oInfo) {
    static const char* goes[] = {"View", "Window", "Model", "NewModel", "Addon", "Application"};
    static const char* during[] = {"Popup", "Chooser", "DividerDrag", "HeaderDrag"};
    return std::string(goes[static_cast<int>(std::get<0>(p_oInfo.param))]) + "GoesDuring" +
           during[static_cast<int>(std::get<1>(p_oInfo.param))];
}

INSTANTIATE_TEST_SUITE_P(EachPair, QtProgramLife,
                         ::testing::Combine(::testing::Values(EGoes::View, EGoes::Window, EGoes::Model,
                                                              EGoes::NewModel, EGoes::Addon,
                                                              EGoes::Application),
                                            ::testing::Values(EDuring::Popup, EDuring::Chooser,
                                                              EDuring::DividerDrag, EDuring::HeaderDrag)),
                         CaseName);

} // namespace
