/*
 * Builds the errors that automation members throw and supplies the classic text for a run-time
 * error number. RaiseRunTime throws what RunTimeError builds, and RunTimeError turns to
 * RunTimeErrorText when it gets no description. LibraryError takes its description as given, even
 * an empty one, and moves its code into the object-error range.
 */
#include <kolvex/automation/AutomationError.h>

#include <utility>

namespace kx {

namespace {
std::string WhatText(int32_t p_nNumber, const std::string& p_sDescription) {
    return "error " + std::to_string(p_nNumber) + ": " + p_sDescription;
}
} // namespace

// The base is initialised before the members, so WhatText reads the description before it is moved
// from. what() thus carries number and text together, while Description() keeps the bare text.
AutomationError::AutomationError(int32_t p_nNumber, std::string p_sSource, std::string p_sDescription)
    : std::runtime_error(WhatText(p_nNumber, p_sDescription)), m_nNumber(p_nNumber),
      m_sSource(std::move(p_sSource)), m_sDescription(std::move(p_sDescription)) {}

std::string RunTimeErrorText(int32_t p_nNumber) {
    switch (p_nNumber) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 9: return "Subscript out of range";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 380: return "Invalid property value";
    case 438: return "Object doesn't support this property or method";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 35602: return "Key is not unique in collection";
    // An unlisted number given without a description therefore makes an error whose Description()
    // is empty.
    default: return {};
    }
}

AutomationError RunTimeError(int32_t p_nNumber, std::string p_sDescription, std::string p_sSource) {
    if (p_sDescription.empty()) {
        p_sDescription = RunTimeErrorText(p_nNumber);
    }
    return {p_nNumber, std::move(p_sSource), std::move(p_sDescription)};
}

void RaiseRunTime(int32_t p_nNumber, std::string p_sDescription, std::string p_sSource) {
    throw RunTimeError(p_nNumber, std::move(p_sDescription), std::move(p_sSource));
}

int32_t LibraryErrorNumber(int32_t p_nCode) {
    // ORed as unsigned, then cast: code 5 becomes 0x80040005, which is -2147221499 as a signed
    // number. A code that already carries the base bits comes out unchanged.
    return static_cast<int32_t>(static_cast<uint32_t>(p_nCode) | kObjectErrorBase);
}

AutomationError LibraryError(int32_t p_nCode, std::string p_sSource, std::string p_sDescription) {
    return {LibraryErrorNumber(p_nCode), std::move(p_sSource), std::move(p_sDescription)};
}

} // namespace kx
