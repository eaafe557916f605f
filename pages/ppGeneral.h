#pragma once
// The "General" property page of the add-on: which list view of the form it attaches to,
// its layout file (or the registry value holding the file's path), and rebuilding its
// columns from the list. It reaches the add-on, the first selected control, only through
// its automation members, by name. Check boxes below the rest turn on the popup menu's
// "Reset Columns", its column items, the menu staying open and its size-to-fit items, and the
// field chooser's search box; a text box below them names the columns always shown.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <kolvex/container/PropertyPage.h>
#include <kolvex/forms/CheckBox.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Label.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/TextBox.h>

namespace kolvex {

class ppGeneral : public kx::container::PropertyPage {
public:
    ppGeneral();

    // The members a late-bound caller reaches: the page's own, as every property page's.
    static const kx::MemberTable& ClassMembers() { return PageMembers(); }

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    kx::ObjectRef AddOn() const;
    // Each check box with the add-on's stored setting it stands for.
    std::vector<std::pair<std::shared_ptr<kx::forms::CheckBox>, const char*>> Settings() const;
    // Adds the names of the list views among the add-on's parent's controls, once.
    void FillListNames();
    void AddIfListView(const kx::ObjectRef& p_oCtl);
    // Picks the entry with the add-on's list name, adding it when no list view has that name.
    void SelectListName(const std::string& p_sName);
    void OptionChanged();
    void Command1Click();

    std::shared_ptr<kx::forms::Label> lblLists;
    std::shared_ptr<kx::forms::ComboBox> cmbLists;
    std::shared_ptr<kx::forms::Label> lblIniFile;
    std::shared_ptr<kx::forms::TextBox> txtIniFile;
    std::shared_ptr<kx::forms::CommandButton> Command1;
    std::shared_ptr<kx::forms::OptionButton> optReg;
    std::shared_ptr<kx::forms::OptionButton> optDisk;
    std::shared_ptr<kx::forms::CommandButton> btReload;
    std::shared_ptr<kx::forms::CheckBox> chkResetItem;
    std::shared_ptr<kx::forms::CheckBox> chkColumnItems;
    std::shared_ptr<kx::forms::CheckBox> chkChooserSearch;
    std::shared_ptr<kx::forms::CheckBox> chkStaysOpen;
    std::shared_ptr<kx::forms::CheckBox> chkSizeItems;
    std::shared_ptr<kx::forms::Label> lblAlwaysShown;
    std::shared_ptr<kx::forms::TextBox> txtAlwaysShown;
    std::shared_ptr<kx::forms::FileDialog> ccOpen;
    bool m_bListsLoaded = false;
};

} // namespace kolvex
