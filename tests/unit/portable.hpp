#pragma once
// What the unit tests ask of the process, on POSIX systems and on Windows alike.
#include <string>

#ifdef _WIN32
#include <process.h>
#include <stdlib.h>
#else
#include <unistd.h>
#include <cstdlib>
#endif

namespace kelvaro::testing {

inline long process_id() {
#ifdef _WIN32
    return _getpid();
#else
    return ::getpid();
#endif
}

// Sets the environment variable `name`; an empty `value` removes it.
inline void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    if (value.empty()) ::unsetenv(name.c_str());
    else ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace kelvaro::testing
