/*
 * Looks up types in a library description by name and prints the whole description as text. Print
 * walks the types in stored order and, for each, lists the members of its table, then its events,
 * then its enumeration values.
 */
#include <kolvex/automation/TypeDescription.h>

#include <sstream>

#include <kolvex/automation/CaseFold.h>

namespace kx {

// Returns the first match in stored order, or null. The pointer goes into aTypes, so it is valid
// only until that vector is changed or destroyed.
const TypeDescription* TypeLibraryDescription::Find(std::string_view p_sName) const {
    for (const TypeDescription& t : aTypes) {
        if (text::EqualsNoCase(t.sName, p_sName)) {
            return &t;
        }
    }
    return nullptr;
}

namespace {
const char* KindText(TypeDescription::EKind p_e) {
    switch (p_e) {
    case TypeDescription::EKind::tkClass: return "class";
    case TypeDescription::EKind::tkInterface: return "interface";
    case TypeDescription::EKind::tkEnum: return "enum";
    case TypeDescription::EKind::tkModule: return "module";
    }
    // Reached only for a value outside the four enumerators.
    return "type";
}

// Joins the kinds the entry has a callable for, in a fixed order: an entry from Bind::Prop gives
// "get/let", or "get/set" when its value is an object reference. An entry with no callable gives
// an empty text.
std::string MemberKinds(const MemberEntry& p_e) {
    std::string kinds;
    auto add = [&kinds](const char* p_s) {
        if (!kinds.empty()) {
            kinds += '/';
        }
        kinds += p_s;
    };
    if (p_e.fnCall) {
        add("method");
    }
    if (p_e.fnGet) {
        add("get");
    }
    if (p_e.fnLet) {
        add("let");
    }
    if (p_e.fnSet) {
        add("set");
    }
    return kinds;
}
} // namespace

std::string TypeLibraryDescription::Print() const {
    std::ostringstream out;
    out << "library " << sName << " " << nMajor << "." << nMinor << " " << sLibid << "\n";
    if (!sHelp.empty()) {
        out << "  \"" << sHelp << "\"\n";
    }
    for (const TypeDescription& t : aTypes) {
        out << "\n" << KindText(t.eKind) << " " << t.sName;
        if (!t.sClsid.empty()) {
            out << "  clsid " << t.sClsid;
        }
        if (!t.sIid.empty()) {
            out << "  iid " << t.sIid;
        }
        if (t.bCreatable) {
            out << "  creatable";
        }
        if (t.bAppObject) {
            out << "  appobject";
        }
        out << "\n";
        if (!t.sHelp.empty()) {
            out << "  \"" << t.sHelp << "\"\n";
        }
        // The table is only pointed to, so it must outlive the description; a type without one,
        // such as an enumeration, leaves it null. Hidden members are listed too, with a mark.
        if (t.pMembers != nullptr) {
            for (const MemberEntry& m : t.pMembers->Entries()) {
                out << "  " << MemberKinds(m) << " " << m.sName << m.sParams;
                if (m.bHidden) {
                    out << "  hidden";
                }
                out << "\n";
                if (!m.sHelp.empty()) {
                    out << "    \"" << m.sHelp << "\"\n";
                }
            }
        }
        for (const EventDescription& e : t.aEvents) {
            out << "  event " << e.sName << e.sParams << "\n";
            if (!e.sHelp.empty()) {
                out << "    \"" << e.sHelp << "\"\n";
            }
        }
        for (const EnumValueDescription& v : t.aValues) {
            out << "  " << v.sName << " = " << v.nValue << "\n";
            if (!v.sHelp.empty()) {
                out << "    \"" << v.sHelp << "\"\n";
            }
        }
    }
    return out.str();
}

} // namespace kx
