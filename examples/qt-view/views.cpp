/*
 * Builds the example's window: fills two item models, shows each in a table view and puts a column
 * add-on on each header. Fill and Attach must agree on Qt::UserRole, where the column keys sit.
 * Both add-ons share one layout file, so their layout keys must differ.
 */
#include "views.h"

#include <QHBoxLayout>
#include <QHeaderView>

namespace {

// A model of keyed columns (the key in the header's Qt::UserRole) and a few rows.
void Fill(QStandardItemModel& p_oModel, const QStringList& p_aColumns, int p_nRows) {
    for (const QString& caption : p_aColumns) {
        auto* header = new QStandardItem(caption);
        header->setData(caption.toLower(), Qt::UserRole);
        // The column count is the next free index and grows with each header, so the model must
        // start empty.
        p_oModel.setHorizontalHeaderItem(p_oModel.columnCount(), header);
    }
    for (int r = 0; r < p_nRows; ++r) {
        for (int c = 0; c < p_oModel.columnCount(); ++c) {
            p_oModel.setItem(r, c, new QStandardItem(QString("%1 %2").arg(p_aColumns[c]).arg(r + 1)));
        }
    }
}

std::unique_ptr<kx::qt::HeaderAddon> Attach(QTableView& p_oView, const QString& p_sFile, int p_nKey) {
    p_oView.horizontalHeader()->setSectionsMovable(true);
    kx::qt::HeaderAddonOptions options;
    options.sLayoutFile = p_sFile.toStdString();
    options.nLayoutKey = p_nKey;
    options.nKeyRole = Qt::UserRole;
    return std::make_unique<kx::qt::HeaderAddon>(p_oView.horizontalHeader(), options);
}

} // namespace

ViewsWindow::ViewsWindow(const QString& p_sLayoutFile, bool p_bNextVersion) {
    QStringList columns = {"Order", "Date", "Customer", "City", "Items", "Total", "Paid", "Status"};
    // Filled before the insertion below, so returns keep eight columns either way.
    Fill(m_oReturns, columns, 3);
    if (p_bNextVersion) {
        // Paid moves from index 6 to 7; its key stays "paid".
        columns.insert(6, "Discount");
    }
    Fill(m_oOrders, columns, 6);
    orders.setObjectName("orders");
    returns.setObjectName("returns");
    orders.setModel(&m_oOrders);
    returns.setModel(&m_oReturns);
    m_oOrdersColumns = Attach(orders, p_sLayoutFile, 1);
    m_oReturnsColumns = Attach(returns, p_sLayoutFile, 2);
    auto* layout = new QHBoxLayout(this);
    // The window becomes parent of its own members; they are destroyed before the QWidget base,
    // which therefore never deletes them.
    layout->addWidget(&orders);
    layout->addWidget(&returns);
    setWindowTitle("Orders and returns");
    resize(1000, 360);
}
