#pragma once
// The type description a control library publishes: its classes, interfaces and
// enumerations with their identifiers and help texts, printable by a tool.

#include <cstdint>
#include <string>
#include <vector>

#include <kolvex/automation/MemberTable.h>

#pragma GCC visibility push(default)

namespace kx {

struct EventDescription {
    std::string sName;
    std::string sParams;   // e.g. "(p_bResizing As Boolean)"
    std::string sHelp;
};

struct EnumValueDescription {
    std::string sName;
    int32_t nValue;
    std::string sHelp;
};

struct TypeDescription {
    enum class EKind : uint8_t { tkClass, tkInterface, tkEnum, tkModule };

    std::string sName;
    EKind eKind = EKind::tkClass;
    std::string sClsid;   // "{...}" class identifier (empty for an enumeration)
    std::string sIid;     // "{...}" identifier of its default interface
    std::string sHelp;
    bool bCreatable = false;   // clients may create it
    bool bAppObject = false;   // its members are callable without an instance
    const MemberTable* pMembers = nullptr;
    std::vector<EventDescription> aEvents;
    std::vector<EnumValueDescription> aValues;
};

struct TypeLibraryDescription {
    std::string sName;
    std::string sLibid;
    std::string sHelp;
    uint16_t nMajor = 1;
    uint16_t nMinor = 0;
    std::vector<TypeDescription> aTypes;

    const TypeDescription* Find(std::string_view p_sName) const;
    // A readable listing: every type with its identifiers, members, events and values.
    std::string Print() const;
};

} // namespace kx

#pragma GCC visibility pop
