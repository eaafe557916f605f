#pragma once
// The Kolvex control library as clients see it: its type library (every public type with its
// identifiers and help texts) and the classes they may create, served through the run
// time's automation entry points, which libKolvex.so exports.

#include <kolvex/automation/TypeDescription.h>
#include <kolvex/container/ControlLibrary.h>

namespace kolvex {

inline constexpr const char* kKolvexLibid = "{6B1D2E30-3A7C-4F15-9C2E-8D4A1F07B301}";

// Library "Kolvex" 1.0: ISubclass, GSubclass, EMsgResponse, CTimer, EErrorTimer,
// ColClickCatcher, LColumns, LColumn, IniBrowser, QzListAddon and its pages ppGeneral and
// ppColumnHeaders.
const kx::TypeLibraryDescription& KolvexTypeLibrary();
// The library's entry points: CTimer, GSubclass, QzListAddon and the two pages are creatable.
kx::container::ControlLibrary& KolvexLibrary();

} // namespace kolvex
