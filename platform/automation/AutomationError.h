#pragma once
// The error that every automation member raises: a number, a source and a description,
// the way a late-bound caller sees it.

#include <cstdint>
#include <stdexcept>
#include <string>

#pragma GCC visibility push(default)

namespace kx {

// Run-time error numbers with their classic texts.
enum ERunTimeError : int32_t {
    rteInvalidCall = 5,
    rteOverflow = 6,
    rteSubscript = 9,
    rteTypeMismatch = 13,
    rteBadFileName = 52,
    rteFileNotFound = 53,
    rteDeviceIO = 57,
    rteDiskFull = 61,
    rteInputPastEnd = 62,
    rteBadRecordNumber = 63,
    rtePermissionDenied = 70,
    rtePathFileAccess = 75,
    rtePathNotFound = 76,
    rteObjectNotSet = 91,
    rteInvalidPropertyValue = 380,
    rteNoSuchMember = 438,
    rteArgumentNotOptional = 449,
    rteWrongArguments = 450,
    rteKeyNotUnique = 35602,
};

// Added to a library's own error code to make its error number.
inline constexpr uint32_t kObjectErrorBase = 0x80040000u;

class AutomationError : public std::runtime_error {
public:
    AutomationError(int32_t p_nNumber, std::string p_sSource, std::string p_sDescription);

    int32_t Number() const { return m_nNumber; }
    const std::string& Source() const { return m_sSource; }
    const std::string& Description() const { return m_sDescription; }

private:
    int32_t m_nNumber;
    std::string m_sSource;
    std::string m_sDescription;
};

// The classic English text of a run-time error number ("" for a number without one).
std::string RunTimeErrorText(int32_t p_nNumber);

// A run-time error; an empty description takes the classic text.
AutomationError RunTimeError(int32_t p_nNumber, std::string p_sDescription = {}, std::string p_sSource = {});
[[noreturn]] void RaiseRunTime(int32_t p_nNumber, std::string p_sDescription = {}, std::string p_sSource = {});

// A library's own error: the code ORed with the object-error base.
int32_t LibraryErrorNumber(int32_t p_nCode);
AutomationError LibraryError(int32_t p_nCode, std::string p_sSource, std::string p_sDescription);

} // namespace kx

#pragma GCC visibility pop
