/*
 * Turns the page names a user control declares into a property sheet with that control as its
 * whole selection. Each page is created through the class loader, and one failure abandons the
 * sheet.
 */
#include <kolvex/container/PropertyPages.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::container {

std::shared_ptr<PropertySheet> CreatePropertySheet(const std::shared_ptr<UserControl>& p_oControl,
                                                   ClassLoader& p_oLoader) {
    if (!p_oControl) {
        RaiseRunTime(rteObjectNotSet);
    }
    const std::string& owner = p_oControl->ClassName();
    size_t dot = owner.find('.');
    std::vector<std::shared_ptr<PropertyPage>> pages;
    for (const std::string& name : p_oControl->PropertyPages()) {
        // For a control "Lib.Gauge", the page "General" becomes "Lib.General"; a name with a dot
        // is used as it is.
        std::string full = name.find('.') == std::string::npos && dot != std::string::npos
                               ? owner.substr(0, dot + 1) + name
                               : name;
        auto page = std::dynamic_pointer_cast<PropertyPage>(p_oLoader.ResolveObject(full)());
        if (!page) {
            RaiseRunTime(kCannotCreateObject, "the class " + full + " is not a property page", "kxrt");
        }
        pages.push_back(std::move(page));
    }
    return std::make_shared<PropertySheet>(p_oControl->Name() + " Properties", std::move(pages),
                                           std::vector<std::shared_ptr<forms::Control>>{p_oControl});
}

void ShowPropertyPages(const std::shared_ptr<UserControl>& p_oControl, ClassLoader& p_oLoader) {
    // The temporary pointer holds the sheet until Show returns.
    CreatePropertySheet(p_oControl, p_oLoader)->Show(forms::vbModal);
}

} // namespace kx::container
