#pragma once
// A program's own list of files: a QTreeView with Qt's defaults over a QSortFilterProxyModel,
// with the Kolvex column add-on on the tree's header.

#include <memory>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include <kolvex/qt/HeaderAddon.h>

// Where the program kept its header's QHeaderView::saveState bytes before it used Kolvex.
inline constexpr const char* kHeaderStateKey = "files/header";

// Name, Size, Type, Modified and Owner of a few files and folders.
void FillFiles(QStandardItemModel& p_oFiles);

class FilesWindow : public QWidget {
public:
    FilesWindow();

    QTreeView* view;                              // the window's child
    std::unique_ptr<kx::qt::HeaderAddon> columns; // none when the add-on could not attach

private:
    QStandardItemModel m_oFiles;
    QSortFilterProxyModel m_oSorted;
};
