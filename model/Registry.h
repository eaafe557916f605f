#pragma once
// The registry accessor of the library: each operation opens at most one key, does one
// thing and closes the key again. Registry failures come back as results, never as errors;
// only the array writers raise (9) for an array they cannot take. Names and texts cross in
// the ANSI code page; one that it cannot carry fails the operation (nothing is written),
// since a '?' in its place would name, or store, something else. So does a key path or
// value name with a zero byte inside, which the single-byte calls would cut there.

#include <cstdint>
#include <string>

#include "model/SafeArray.h"

namespace kolvex {

class Registry {
public:
    // A string (type 1) or 32-bit number (type 4) value as text; another type leaves
    // p_sKeyVal as passed. False (and an empty text) when the key or value cannot be read.
    bool GetKeyValue(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyRef,
                     std::string& p_sKeyVal) const;
    // Writes a string value without a terminating zero byte, creating the key if needed.
    bool UpdateKey(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyName,
                   const std::string& p_sSubKeyValue) const;
    bool UpdateKeyBin(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyName,
                      const SafeArray<int32_t>& p_aSubKeyValue) const;
    bool UpdateKeyBinS(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyName,
                       const SafeArray<float>& p_aSubKeyValue) const;
    // Reads up to 4000 bytes into elements 0 upward; a trailing part of fewer than four
    // bytes makes one more element, padded with zero bytes.
    bool GetKeyValueBin(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyRef,
                        SafeArray<int32_t>& p_aKeyVal) const;
    bool GetKeyValueBinS(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyRef,
                         SafeArray<float>& p_aKeyVal) const;
    bool DeleteKey(int32_t p_nKeyRoot, const std::string& p_sKeyName) const;
    // The text value, or p_sDefValue (written there) when it is empty or cannot be read; a
    // text the code page cannot carry is left as it is.
    // The value name is taken by value, as the accessor's callers have always passed it.
    std::string LoadString(int32_t p_nKeyRoot, const std::string& p_sKeyName, std::string p_sSubKeyRef,
                           const std::string& p_sDefValue) const;
};

} // namespace kolvex
