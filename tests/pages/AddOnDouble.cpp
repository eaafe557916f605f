/*
 * Serves the add-on's members by name to the property pages, backed by plain fields a test can set
 * and read directly. A page's read returns the field. A write converts the argument, stores it
 * and, except for Columns, appends a "Name:=value" line to aLog, so the log shows which settings a
 * page wrote and in what order. Two paths install the prepared model oBuilt as oColumns: writing
 * ListName and calling BuildColumnsfromList. Values a test puts straight into the fields bypass
 * these handlers and leave no log line.
 */
#include "tests/pages/AddOnDouble.h"

namespace kxtest {

const kx::MemberTable& AddOnDouble::Members() const {
    using B = kx::Bind<AddOnDouble>;
    using kx::Args;
    using kx::Object;
    using kx::Variant;
    // The cast is unchecked, so the handlers may only be given an AddOnDouble. The lambdas below
    // copy this helper instead of referring to it, because they outlive the first call that
    // creates them.
    auto self = [](Object& o) -> AddOnDouble& { return static_cast<AddOnDouble&>(o); };
    // Built once, on the first call, and then shared by all instances; that is why handlers take
    // the object as an argument and must not capture this.
    static const kx::MemberTable table{
        UserControlMembers(),
        {
            B::Raw(
                "Columns", [self](Object& o, Args) { return Variant(self(o).oColumns); }, {},
                [self](Object& o, Args a) {
                    // Replacing the model adds nothing to aLog, so a test has to look at oColumns
                    // itself to notice it.
                    self(o).oColumns = a[0].ToObject();
                    return Variant();
                }),
            B::Raw(
                "PathFromReg", [self](Object& o, Args) { return Variant::Boolean(self(o).bPathFromReg); },
                [self](Object& o, Args a) {
                    self(o).bPathFromReg = a[0].ToBool();
                    // Logs the stored value after conversion, as a number: true gives
                    // "PathFromReg:=-1", false "PathFromReg:=0". A write that changes nothing is
                    // logged too.
                    self(o).aLog.push_back("PathFromReg:=" + std::to_string(self(o).bPathFromReg));
                    return Variant();
                }),
            B::Raw(
                "ListName", [self](Object& o, Args) { return Variant(self(o).sListName); },
                [self](Object& o, Args a) {
                    self(o).sListName = a[0].ToString();
                    self(o).aLog.push_back("ListName:=" + self(o).sListName);
                    // A model already present survives a new list name; only a null one is filled.
                    // If oBuilt is null as well, oColumns stays null.
                    if (!self(o).oColumns) {
                        self(o).oColumns = self(o).oBuilt;
                    }
                    return Variant();
                }),
            B::Raw(
                "IniFile", [self](Object& o, Args) { return Variant(self(o).sIniFile); },
                [self](Object& o, Args a) {
                    self(o).sIniFile = a[0].ToString();
                    self(o).aLog.push_back("IniFile:=" + self(o).sIniFile);
                    return Variant();
                }),
            B::Raw(
                "PopupResetItem", [self](Object& o, Args) { return Variant::Boolean(self(o).bPopupResetItem); },
                [self](Object& o, Args a) {
                    self(o).bPopupResetItem = a[0].ToBool();
                    self(o).aLog.push_back("PopupResetItem:=" + std::to_string(self(o).bPopupResetItem));
                    return Variant();
                }),
            B::Raw(
                "PopupColumnItems", [self](Object& o, Args) { return Variant::Boolean(self(o).bPopupColumnItems); },
                [self](Object& o, Args a) {
                    self(o).bPopupColumnItems = a[0].ToBool();
                    self(o).aLog.push_back("PopupColumnItems:=" + std::to_string(self(o).bPopupColumnItems));
                    return Variant();
                }),
            B::Raw(
                "ChooserSearch", [self](Object& o, Args) { return Variant::Boolean(self(o).bChooserSearch); },
                [self](Object& o, Args a) {
                    self(o).bChooserSearch = a[0].ToBool();
                    self(o).aLog.push_back("ChooserSearch:=" + std::to_string(self(o).bChooserSearch));
                    return Variant();
                }),
            B::Raw(
                "PopupStaysOpen", [self](Object& o, Args) { return Variant::Boolean(self(o).bPopupStaysOpen); },
                [self](Object& o, Args a) {
                    self(o).bPopupStaysOpen = a[0].ToBool();
                    self(o).aLog.push_back("PopupStaysOpen:=" + std::to_string(self(o).bPopupStaysOpen));
                    return Variant();
                }),
            B::Raw(
                "PopupSizeItems", [self](Object& o, Args) { return Variant::Boolean(self(o).bPopupSizeItems); },
                [self](Object& o, Args a) {
                    self(o).bPopupSizeItems = a[0].ToBool();
                    self(o).aLog.push_back("PopupSizeItems:=" + std::to_string(self(o).bPopupSizeItems));
                    return Variant();
                }),
            B::Raw(
                "AlwaysShown", [self](Object& o, Args) { return Variant(self(o).sAlwaysShown); },
                [self](Object& o, Args a) {
                    self(o).sAlwaysShown = a[0].ToString();
                    self(o).aLog.push_back("AlwaysShown:=" + self(o).sAlwaysShown);
                    return Variant();
                }),
            B::Get("MyParent", [](AddOnDouble& a) { return Variant(a.Parent()); }),
            B::Method(
                "MyParentControls",
                [](AddOnDouble& a, Args p) { return Variant(a.ParentControls()->Item(p[0].ToLong())); }),
            B::Method("MyParentControlsCount", [](AddOnDouble& a) { return a.ParentControls()->Count(); }),
            B::Method("BuildColumnsfromList",
                      [](AddOnDouble& a) {
                          // Logged before the check, so the call shows even when there is nothing
                          // to install.
                          a.aLog.emplace_back("BuildColumnsfromList");
                          // Unlike a ListName write, this replaces an existing model, but a null
                          // oBuilt leaves the current one in place.
                          if (a.oBuilt) {
                              a.oColumns = a.oBuilt;
                          }
                      }),
        }};
    return table;
}

} // namespace kxtest
