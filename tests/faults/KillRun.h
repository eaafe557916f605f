#pragma once
// What the kill tests share: their settings from the environment, short pauses, and whether
// the build is sanitized (several times slower, so that it takes fewer kills by default).

#include <cstdlib>

#include <time.h>

namespace kxtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

inline long FromEnv(const char* p_sName, long p_nDefault) {
    const char* value = std::getenv(p_sName);
    return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : p_nDefault;
}

inline void Pause(long p_nMicroseconds) {
    struct timespec t {
        0, p_nMicroseconds * 1000
    };
    ::nanosleep(&t, nullptr);
}

} // namespace kxtest
