/*
 * Marks a change in the list's pending ListChanges record, then calls the list's Changed with the
 * name of the collection concerned. The mark comes first, so whatever Changed sets off already
 * finds it in the record. Single headers and rows go through ListChanges with the current count,
 * which bounds the record's growth.
 */
#include <kolvex/listview/internal/ListChangeRecorder.h>

#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListChanges.h>

namespace kx::listview {

void ListChangeRecorder::HeadersChanged(ListView& p_lv) {
    p_lv.m_oChanges->bHeadersAll = true;
    // Single entries say nothing more once every header is marked.
    p_lv.m_oChanges->aHeaders.clear();
    p_lv.Changed("ColumnHeaders");
}

void ListChangeRecorder::HeaderChanged(ListView& p_lv, int32_t p_nIndex) {
    p_lv.m_oChanges->Header(p_nIndex, p_lv.m_oHeaders->Count());
    p_lv.Changed("ColumnHeaders");
}

void ListChangeRecorder::HeaderMoved(ListView& p_lv, int32_t p_nIndex) {
    p_lv.m_oChanges->Moved(p_nIndex);
    p_lv.Changed("ColumnHeaders");
}

void ListChangeRecorder::ItemChanged(ListView& p_lv, int32_t p_nRow) {
    p_lv.m_oChanges->Item(p_nRow, p_lv.m_oItems->Count());
    p_lv.Changed("ListItems");
}

void ListChangeRecorder::ItemsReplaced(ListView& p_lv) {
    p_lv.m_oChanges->bItemsAll = true;
    p_lv.m_oChanges->aItems.clear();
    p_lv.Changed("ListItems");
}

void ListChangeRecorder::SelectionChanged(ListView& p_lv) {
    p_lv.m_oChanges->bSelection = true;
    p_lv.Changed("ListItems");
}

} // namespace kx::listview
