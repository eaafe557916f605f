/*
 * Fills the list of a freshly loaded form with fixed sample rows, through a load handler the
 * constructor attaches.
 */
#include "testhost/frmTestHost.h"

#include <array>
#include <memory>

#include <kolvex/listview/ListItems.h>
#include <kolvex/listview/ListView.h>

namespace kolvex {

frmTestHost::frmTestHost() : Form("frmTestHost") {
    // The handler reads m_bDesign only when it runs, so SetDesignMode still counts if called after
    // construction but before loading.
    OnLoad = [this] { Form_Load(); };
}

void frmTestHost::Form_Load() {
    if (m_bDesign) {
        return;
    }
    static constexpr std::array<std::array<const char*, 3>, 2> kRows{
        {{"Ada", "Bert", "Cleo"}, {"Dora", "Emil", "Fenna"}}};
    auto lv = ControlOf<kx::listview::ListView>("ListView1");
    if (!lv) {
        return; // another stored form without the list: nothing to fill
    }
    for (const auto& row : kRows) {
        // The first name becomes the item's text, the others sub-items 1 and 2: Ada, then Bert and
        // Cleo.
        auto item = lv->ListItems()->Add("", row[0]);
        item->SetSubItems(1, row[1]);
        item->SetSubItems(2, row[2]);
    }
}

} // namespace kolvex
