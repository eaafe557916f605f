#pragma once
// A stand-in for the add-on as the pages see it: a user control serving the add-on's
// automation members by name, writing down every write and call it gets.

#include <memory>
#include <string>
#include <vector>

#include <kolvex/container/UserControl.h>

namespace kxtest {

class AddOnDouble : public kx::container::UserControl {
public:
    AddOnDouble() : UserControl("QzListAddon") {}

    std::string sListName;
    std::string sIniFile;
    kx::VBool bPathFromReg = kx::vbFalse;
    kx::VBool bPopupResetItem = kx::vbFalse;
    kx::VBool bPopupColumnItems = kx::vbFalse;
    kx::VBool bChooserSearch = kx::vbFalse;
    kx::VBool bPopupStaysOpen = kx::vbFalse;
    kx::VBool bPopupSizeItems = kx::vbFalse;
    std::string sAlwaysShown;
    kx::ObjectRef oColumns;
    // The model that building from the list gives: BuildColumnsfromList installs it, and so
    // does setting ListName while there is no model.
    kx::ObjectRef oBuilt;
    // "IniFile:=x", "ListName:=y", "PathFromReg:=-1", "BuildColumnsfromList".
    std::vector<std::string> aLog;

    std::vector<std::string> PropertyPages() const override { return {"ppGeneral", "ppColumnHeaders"}; }

protected:
    const kx::MemberTable& Members() const override;
};

} // namespace kxtest
