#pragma once
// Orders and returns, side by side: two QTableViews over models of eight keyed columns, each
// with the Kolvex column add-on on one layout file, under a key of its own.

#include <memory>

#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <kolvex/qt/HeaderAddon.h>

class ViewsWindow : public QWidget {
public:
    // The next version of the program shows a ninth column of orders, "Discount", after "Total".
    explicit ViewsWindow(const QString& p_sLayoutFile, bool p_bNextVersion = false);

    QTableView orders;
    QTableView returns;

private:
    QStandardItemModel m_oOrders;
    QStandardItemModel m_oReturns;
    std::unique_ptr<kx::qt::HeaderAddon> m_oOrdersColumns; // go first: they save
    std::unique_ptr<kx::qt::HeaderAddon> m_oReturnsColumns;
};
