/*
 * Builds the list of type descriptions by hand, one block per type: a local description is filled,
 * then moved into the vector. The classes and the interface carry identifiers and a pointer to
 * their member table, while the enums carry names paired with the real enumerators, so their
 * numbers follow the enum declarations. Each call returns a new vector, but the member tables are
 * pointed to and not copied, so they have to outlive it.
 */
#include "hook/HookTypes.h"

#include "hook/CTimer.h"
#include "hook/ColClickCatcher.h"
#include "hook/EErrorTimer.h"
#include "hook/EMsgResponse.h"
#include "hook/GSubclass.h"
#include "hook/ISubclass.h"

namespace kolvex {

std::vector<kx::TypeDescription> HookTypeDescriptions() {
    using Kind = kx::TypeDescription::EKind;
    std::vector<kx::TypeDescription> types;

    kx::TypeDescription subclass;
    subclass.sName = "ISubclass";
    subclass.eKind = Kind::tkInterface;
    subclass.sClsid = "{6B1D2E40-3A7C-4F15-9C2E-8D4A1F07B301}";
    subclass.sIid = "{6B1D2E41-3A7C-4F15-9C2E-8D4A1F07B301}";
    subclass.sHelp = "The interface a message handler implements to take part in a window's messages.";
    // Points at a function-local static table, built on the first call, so the address stays good
    // after this function returns.
    subclass.pMembers = &ISubclass::ClassMembers();
    types.push_back(std::move(subclass));

    kx::TypeDescription global;
    global.sName = "GSubclass";
    global.eKind = Kind::tkClass;
    global.sClsid = "{6B1D2E42-3A7C-4F15-9C2E-8D4A1F07B301}";
    global.sIid = "{6B1D2E43-3A7C-4F15-9C2E-8D4A1F07B301}";
    global.bCreatable = true;
    // Set for this type alone; bCreatable is also set for CTimer, and both flags keep their
    // defaults for ISubclass and ColClickCatcher.
    global.bAppObject = true;
    global.sHelp = "Subclasses windows for message handlers.";
    global.pMembers = &GSubclass::ClassMembers();
    types.push_back(std::move(global));

    kx::TypeDescription response;
    response.sName = "EMsgResponse";
    response.eKind = Kind::tkEnum;
    response.sHelp = "When a handler runs with respect to the window's previous procedure.";
    // With several handlers on one message, the dispatch asks only the first for emrPreprocess and
    // only the last for emrPostProcess. Of three handlers, the second one's choice therefore
    // changes nothing, and emrPostProcess on the first has no effect either.
    response.aValues = {
        {"emrConsume", emrConsume, "The previous procedure is not called; the handler answers the message."},
        {"emrPostProcess", emrPostProcess,
         "The handler runs first, then the previous procedure, which answers."},
        {"emrPreprocess", emrPreprocess,
         "The previous procedure runs first, then the handler, which answers."}};
    types.push_back(std::move(response));

    kx::TypeDescription timer;
    timer.sName = "CTimer";
    timer.eKind = Kind::tkClass;
    timer.sClsid = "{6B1D2E44-3A7C-4F15-9C2E-8D4A1F07B301}";
    timer.sIid = "{6B1D2E45-3A7C-4F15-9C2E-8D4A1F07B301}";
    timer.bCreatable = true;
    timer.sHelp = "A timer that raises ThatTime each time its Interval has passed.";
    timer.pMembers = &CTimer::ClassMembers();
    timer.aEvents = {{"ThatTime", "()", "Raised when the timer fires."}};
    types.push_back(std::move(timer));

    kx::TypeDescription errors;
    errors.sName = "EErrorTimer";
    errors.eKind = Kind::tkEnum;
    errors.sHelp = "The errors of the timer service.";
    errors.aValues = {{"eeBaseTimer", eeBaseTimer, "The base of the timer errors."},
                      {"eeTooManyTimers", eeTooManyTimers, "This thread runs as many timers as it can."},
                      {"eeCantCreateTimer", eeCantCreateTimer, "The system could not create the timer."}};
    types.push_back(std::move(errors));

    kx::TypeDescription catcher;
    catcher.sName = "ColClickCatcher";
    catcher.eKind = Kind::tkClass;
    catcher.sClsid = "{6B1D2E60-3A7C-4F15-9C2E-8D4A1F07B301}";
    catcher.sIid = "{6B1D2E61-3A7C-4F15-9C2E-8D4A1F07B301}";
    catcher.sHelp = "Watches a list view's column header and raises an event for each user action on it.";
    catcher.pMembers = &ColClickCatcher::ClassMembers();
    // Name, parameter list and help of each event. The parameter lists are plain text, so a change
    // to what an event passes has to be repeated here by hand.
    catcher.aEvents = {{"ColumnRightClick", "()", "Raised when the header is right-clicked."},
                       {"ColumnResize", "(p_bResizing As Boolean)",
                        "Raised while a column is resized (true) and when the resize has ended (false)."},
                       {"LeftMouseDown", "()", "Raised when the left mouse button goes down on the header."},
                       {"ListShow", "()", ""},
                       {"ColumnDroped", "()", "Raised when a dragged column header has been dropped."},
                       {"ListDestroyed", "()", ""},
                       {"Resizing", "()", ""}};
    types.push_back(std::move(catcher));

    return types;
}

} // namespace kolvex
