#pragma once
// A Qt program's own view for the add-on to adopt: a QTableView or a QTreeView over a model of
// keyed columns (caption "Col K", key K in Qt::UserRole), 640 by 300 pixels.

#include <initializer_list>
#include <memory>

#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

namespace kxqttest {

struct OwnView {
    OwnView(bool p_bTree, std::initializer_list<const char*> p_aKeys, int p_nRows) {
        for (const char* key : p_aKeys) {
            auto* item = new QStandardItem(QString("Col ") + key);
            item->setData(QString(key), Qt::UserRole);
            model.setHorizontalHeaderItem(model.columnCount(), item);
        }
        model.setRowCount(p_nRows);
        if (p_bTree) {
            auto* tree = new QTreeView;
            tree->setModel(&model);
            header = tree->header();
            view.reset(tree);
        } else {
            auto* table = new QTableView;
            table->setModel(&model);
            header = table->horizontalHeader();
            view.reset(table);
        }
        view->setGeometry(40, 40, 640, 300);
    }

    QStandardItemModel model;
    std::unique_ptr<QAbstractItemView> view;
    QHeaderView* header = nullptr;
};

} // namespace kxqttest
