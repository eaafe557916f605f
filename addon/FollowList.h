#pragma once
// The column model made to follow the list it belongs to, by key: the add-on's load, a new
// ListName at design time, the Columns page and FollowColumnHeaders (a Qt program's model
// changed) all come here, so a list whose columns changed is met alike everywhere.

#include <memory>

#include "model/FollowHeaders.h"
#include "model/LColumns.h"
#include <kolvex/listview/ListView.h>

namespace kolvex {

inline HeaderFollowing FollowList(std::shared_ptr<LColumns>& p_oColumns, const kx::listview::ListView& p_oList) {
    return FollowHeaders(p_oColumns, ListHeadersOf(*p_oList.ColumnHeaders()));
}

} // namespace kolvex
