#pragma once
// Models whose columns carry their keys in Qt::UserRole, and a header as a line of text, for
// the tests of the add-on on a program's own view.

#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QStandardItemModel>

namespace kxqttest {

// A model of three rows whose column c has the caption "Col KEY" and the key aKeys[c].
inline std::unique_ptr<QStandardItemModel> KeyedModel(const std::vector<std::string>& p_aKeys) {
    auto model = std::make_unique<QStandardItemModel>(3, static_cast<int>(p_aKeys.size()));
    for (size_t c = 0; c < p_aKeys.size(); ++c) {
        auto* item = new QStandardItem(QString::fromStdString("Col " + p_aKeys[c]));
        item->setData(QString::fromStdString(p_aKeys[c]), Qt::UserRole);
        model->setHorizontalHeaderItem(static_cast<int>(c), item);
    }
    return model;
}

// "key:width" from left to right, a hidden section as "key:-"; without widths "key" and
// "key:-".
inline std::string Shown(const QHeaderView& p_wHeader, bool p_bWidths = true) {
    std::string out;
    for (int v = 0; v < p_wHeader.count(); ++v) {
        const int l = p_wHeader.logicalIndex(v);
        out += (out.empty() ? "" : " ") +
               p_wHeader.model()->headerData(l, Qt::Horizontal, Qt::UserRole).toString().toStdString();
        if (p_wHeader.isSectionHidden(l)) {
            out += ":-";
        } else if (p_bWidths) {
            out += ":" + std::to_string(p_wHeader.sectionSize(l));
        }
    }
    return out;
}

} // namespace kxqttest
