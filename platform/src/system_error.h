// The system's words for an error number, shared by the platform's files.
#pragma once

#include <QString>

#include <cstring>

namespace kestivo::files {

inline QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace kestivo::files
