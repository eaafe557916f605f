#pragma once
// Opens a user control's property pages in a property sheet: the pages are created by the
// class names the control declares, from the control's own library when a name carries no
// library of its own.

#include <memory>

#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/PropertySheet.h>
#include <kolvex/container/UserControl.h>

#pragma GCC visibility push(default)

namespace kx::container {

// The sheet, not shown yet; a class that is no property page raises 429.
std::shared_ptr<PropertySheet> CreatePropertySheet(const std::shared_ptr<UserControl>& p_oControl,
                                                   ClassLoader& p_oLoader);
// Creates the sheet and shows it modally; returns when it has closed.
void ShowPropertyPages(const std::shared_ptr<UserControl>& p_oControl, ClassLoader& p_oLoader);

} // namespace kx::container

#pragma GCC visibility pop
