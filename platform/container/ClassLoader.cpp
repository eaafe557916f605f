#include "platform/container/ClassLoader.h"

#include <cctype>

#include "platform/automation/AutomationError.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/FileDialog.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/TextBox.h"
#include "platform/listview/ListView.h"

namespace kx::container {

namespace {
template <class T> ControlCreator Creator() {
    return [] { return std::make_shared<T>(); };
}
} // namespace

ClassLoader::ClassLoader()
    : m_mClasses{
          {"ListView", Creator<listview::ListView>()},
          {"CommandButton", Creator<forms::CommandButton>()},
          {"TextBox", Creator<forms::TextBox>()},
          {"ComboBox", Creator<forms::ComboBox>()},
          {"OptionButton", Creator<forms::OptionButton>()},
          {"Frame", Creator<forms::Frame>()},
          {"Label", Creator<forms::Label>()},
          {"Image", Creator<forms::Image>()},
          {"CommonDialog", Creator<forms::FileDialog>()},
      } {}

void ClassLoader::RegisterClass(std::string p_sName, ControlCreator p_fnCreate) {
    if (!IsValidClassName(p_sName)) {
        RaiseRunTime(rteInvalidCall, "\"" + p_sName + "\" is not a class name");
    }
    m_mClasses[std::move(p_sName)] = std::move(p_fnCreate);
}

bool ClassLoader::IsOwnClass(std::string_view p_sClassName) const {
    return m_mClasses.contains(p_sClassName);
}

ControlCreator ClassLoader::Resolve(std::string_view p_sClassName) {
    if (!IsValidClassName(p_sClassName)) {
        RaiseRunTime(kCannotCreateObject, "\"" + std::string(p_sClassName) + "\" is not a class name",
                     "kxrt");
    }
    if (auto it = m_mClasses.find(p_sClassName); it != m_mClasses.end()) {
        return it->second;
    }
    return ResolveLibraryClass(p_sClassName);
}

ControlCreator ClassLoader::ResolveLibraryClass(std::string_view p_sClassName) {
    RaiseRunTime(kCannotCreateObject, "the class " + std::string(p_sClassName) + " is not known", "kxrt");
}

bool ClassLoader::IsValidClassName(std::string_view p_sClassName) {
    auto part = [](std::string_view p) {
        if (p.empty() || std::isalpha(static_cast<unsigned char>(p[0])) == 0) {
            return false;
        }
        for (char c : p) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
                return false;
            }
        }
        return true;
    };
    size_t dot = p_sClassName.find('.');
    if (dot == std::string_view::npos) {
        return part(p_sClassName);
    }
    return part(p_sClassName.substr(0, dot)) && part(p_sClassName.substr(dot + 1));
}

} // namespace kx::container
