/*
 * Builds the library's public face in two layers, each once and on first use. KolvexTypeLibrary()
 * gathers a description of each public type, starting with those of the hook classes, and
 * KolvexLibrary() joins that result with factories for the classes clients may create. The export
 * at the end hands the second function to the run time, so a request for a class arrives there and
 * leaves as a new shared object.
 */
#include "library/KolvexLibrary.h"

#include <memory>
#include <utility>
#include <vector>

#include "addon/QzListAddon.h"
#include "hook/CTimer.h"
#include "hook/GSubclass.h"
#include "hook/HookTypes.h"
#include "model/IniBrowser.h"
#include "model/LColumn.h"
#include "model/LColumns.h"
#include "pages/ppColumnHeaders.h"
#include "pages/ppGeneral.h"

namespace kolvex {

namespace {

// A class clients reach but do not create: the library hands its objects out.
kx::TypeDescription ServedClass(std::string p_sName, std::string p_sClsid, std::string p_sIid,
                                std::string p_sHelp, const kx::MemberTable& p_oMembers) {
    kx::TypeDescription t;
    t.sName = std::move(p_sName);
    t.sClsid = std::move(p_sClsid);
    t.sIid = std::move(p_sIid);
    t.sHelp = std::move(p_sHelp);
    // Only the address is kept, so the table must outlive the description.
    // IniBrowser::ClassMembers(), for one, returns a function-local static; a temporary table
    // would leave this pointer dangling.
    t.pMembers = &p_oMembers;
    return t;
}

// A class clients may also create by its name.
kx::TypeDescription Creatable(kx::TypeDescription p_oType) {
    // The parameter is the function's own copy, so a description passed as a named variable keeps
    // its flag unchanged.
    p_oType.bCreatable = true;
    return p_oType;
}

} // namespace

const kx::TypeLibraryDescription& KolvexTypeLibrary() {
    // The lambda runs on the first call only, and initialization of a local static is thread-safe;
    // later calls return the same object.
    static const kx::TypeLibraryDescription lib = [] {
        kx::TypeLibraryDescription d;
        d.sName = "Kolvex";
        d.sLibid = kKolvexLibid;
        d.sHelp = "Kolvex list view column add-on";
        d.nMajor = 1;
        d.nMinor = 0;
        // This assignment replaces the whole list, so it has to come before the push_back calls.
        d.aTypes = HookTypeDescriptions();
        d.aTypes.push_back(ServedClass("LColumns", "{6B1D2E46-3A7C-4F15-9C2E-8D4A1F07B301}",
                                       "{6B1D2E47-3A7C-4F15-9C2E-8D4A1F07B301}",
                                       "The columns of a list view's layout.", LColumns::ClassMembers()));
        d.aTypes.push_back(ServedClass(
            "LColumn", "{6B1D2E48-3A7C-4F15-9C2E-8D4A1F07B301}", "{6B1D2E49-3A7C-4F15-9C2E-8D4A1F07B301}",
            "One column of a layout: its text, key, width, place and visibility.", LColumn::ClassMembers()));
        d.aTypes.push_back(ServedClass(
            "IniBrowser", "{6B1D2E4A-3A7C-4F15-9C2E-8D4A1F07B301}", "{6B1D2E4B-3A7C-4F15-9C2E-8D4A1F07B301}",
            "Loads and saves column layouts in the layout file.", IniBrowser::ClassMembers()));
        kx::TypeDescription addon = ServedClass(
            "QzListAddon", "{6B1D2E4C-3A7C-4F15-9C2E-8D4A1F07B301}", "{6B1D2E4D-3A7C-4F15-9C2E-8D4A1F07B301}",
            "Hides, moves and sizes the columns of a list view, and keeps their layout.",
            QzListAddon::ClassMembers());
        addon.bCreatable = true;
        d.aTypes.push_back(std::move(addon));
        // The add-on's property pages, which the container creates by these names.
        d.aTypes.push_back(Creatable(ServedClass(
            "ppGeneral", "{6B1D2E50-3A7C-4F15-9C2E-8D4A1F07B301}", "{6B1D2E51-3A7C-4F15-9C2E-8D4A1F07B301}",
            "The add-on's General page: its list view and its layout file.", ppGeneral::ClassMembers())));
        d.aTypes.push_back(Creatable(
            ServedClass("ppColumnHeaders", "{6B1D2E52-3A7C-4F15-9C2E-8D4A1F07B301}",
                        "{6B1D2E53-3A7C-4F15-9C2E-8D4A1F07B301}",
                        "The add-on's Columns page: the columns' widths, and which are shown in which order.",
                        ppColumnHeaders::ClassMembers())));
        return d;
    }();
    return lib;
}

kx::container::ControlLibrary& KolvexLibrary() {
    // A creatable class is entered twice, flagged in its description and listed here under the
    // same name; keep the two in step. make_shared gives a CTimer a shared owner, which
    // MTimer::AddTimer needs to store a counted reference in its slot.
    static kx::container::ControlLibrary lib(
        KolvexTypeLibrary(), {
                                 {"CTimer", [] { return std::make_shared<CTimer>(); }},
                                 {"GSubclass", [] { return std::make_shared<GSubclass>(); }},
                                 {"QzListAddon", [] { return std::make_shared<QzListAddon>(); }},
                                 {"ppGeneral", [] { return std::make_shared<ppGeneral>(); }},
                                 {"ppColumnHeaders", [] { return std::make_shared<ppColumnHeaders>(); }},
                             });
    return lib;
}

} // namespace kolvex

// Stands outside the namespace, hence the qualified name.
KX_EXPORT_CONTROL_LIBRARY(kolvex::KolvexLibrary)
