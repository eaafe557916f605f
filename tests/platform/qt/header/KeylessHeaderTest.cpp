// The add-on on a QTreeView over a QSortFilterProxyModel, as an outside program attaches it
// with no keys given, some, a repeated one or all: every column with no key or a key of its
// own is in the chooser and in the layout file, by column number, and a new view gets back
// what the user set.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include "tests/platform/qt/QtUser.h"
#include "tests/platform/qt/header/AdoptedFixture.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>

namespace {

constexpr size_t kRecord = 5308;

struct KeyCase {
    const char* sWhat;
    QStringList aKeys;      // HeaderAddonOptions::aKeys; empty: no keys given
    int nEntries;           // in the chooser and in the stored layout
    std::string sAfterHide; // the sections from left to right once entry 2 was unticked
};

void PrintTo(const KeyCase& p_c, std::ostream* p_os) {
    *p_os << p_c.sWhat;
}

// Five columns "Col1".."Col5" of three rows, behind a sorting proxy, in a tree view with
// Qt's defaults.
struct Tree {
    Tree() {
        source.setColumnCount(5);
        source.setRowCount(3);
        for (int c = 0; c < 5; ++c) {
            source.setHorizontalHeaderItem(c, new QStandardItem(QString("Col%1").arg(c + 1)));
        }
        proxy.setSourceModel(&source);
        view.setModel(&proxy);
        view.setGeometry(40, 40, 640, 420);
    }
    QHeaderView& Header() { return *view.header(); }
    // The captions from left to right, a hidden section as "-" after its caption.
    std::string Shown() {
        std::string out;
        for (int v = 0; v < Header().count(); ++v) {
            const int l = Header().logicalIndex(v);
            out += (out.empty() ? "" : " ") + proxy.headerData(l, Qt::Horizontal).toString().toStdString() +
                   (Header().isSectionHidden(l) ? "-" : "");
        }
        return out;
    }
    QStandardItemModel source;
    QSortFilterProxyModel proxy;
    QTreeView view;
};

class KeylessHeader : public kxtest::AdoptedFixture<::testing::TestWithParam<KeyCase>> {
protected:
    // The fixture's layout under key 1, keyed by the case's keys alone.
    kx::qt::HeaderAddonOptions Options() const {
        kx::qt::HeaderAddonOptions o = AdoptedFixture::Options();
        o.nKeyRole = -1;
        o.aKeys = GetParam().aKeys;
        return o;
    }
    std::string LayoutPath() const { return (reg.Dir() / "columns.layout").string(); }
    // The column count of the layout in record 2.
    int32_t StoredCount() const {
        std::ifstream in(LayoutPath(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.size() < 2 * kRecord) {
            return -1;
        }
        uint32_t n = 0;
        for (size_t b = 0; b < 4; ++b) {
            n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[kRecord + b])) << (8 * b);
        }
        return static_cast<int32_t>(n);
    }
};

} // namespace

TEST_P(KeylessHeader, EveryColumnIsInTheChooserAndTheFile) {
    const KeyCase& c = GetParam();
    Tree t;
    auto columns = std::make_unique<kx::qt::HeaderAddon>(&t.Header(), Options());
    t.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
    t.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.view));

    auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    auto chooser = [&]() -> QWidget* {
        QWidget* w = QApplication::activeModalWidget();
        return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
    };
    std::vector<std::string> entries;
    kxqttest::Later later;
    later.When(
        "the popup", [&] { return menu() != nullptr && menu()->isVisible(); },
        [&] {
            QMenu* m = menu();
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[0]).center());
        });
    later.When(
        "the field chooser", [&] { return chooser() != nullptr; },
        [&] {
            QWidget* w = chooser();
            auto* list = w->findChild<QTreeWidget*>("lvColumns");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                entries.push_back(list->topLevelItem(i)->text(0).toStdString());
            }
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*list, 1));
            QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
        });
    QTest::mouseClick(t.Header().viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(t.Header(), 0));
    ASSERT_TRUE(later.Done()) << later.Why();

    EXPECT_EQ(static_cast<int>(entries.size()), c.nEntries) << c.sWhat;
    EXPECT_EQ(t.Shown(), c.sAfterHide) << c.sWhat;
    columns.reset(); // saves
    EXPECT_EQ(StoredCount(), c.nEntries) << c.sWhat;

    Tree again;
    kx::qt::HeaderAddon restored(&again.Header(), Options());
    EXPECT_EQ(again.Shown(), c.sAfterHide) << c.sWhat;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeylessHeader,
    ::testing::Values(KeyCase{"keyless", {}, 5, "Col2- Col1 Col3 Col4 Col5"},
                      KeyCase{"partly_keyed", {"", "b", "", "d"}, 5, "Col2- Col1 Col3 Col4 Col5"},
                      // Col3 repeats Col2's key: in neither the chooser nor the file, and left
                      // alone as the add-on places the others.
                      KeyCase{"repeated", {"a", "b", "B", "d", "e"}, 4, "Col2- Col1 Col4 Col5 Col3"},
                      KeyCase{"keyed", {"a", "b", "c", "d", "e"}, 5, "Col2- Col1 Col3 Col4 Col5"}),
    [](const auto& p_info) { return std::string(p_info.param.sWhat); });
