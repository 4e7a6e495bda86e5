// Writers of a followed file, as CW decoders and log rotation write it.
#pragma once

#include "kestivo/native_files.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kestivo::live::test {

// Files are named byte for byte, as the follower names them (NameToBytes).

// Writers as CW decoders write: each call opens, writes and closes, the way
// fldigi's receive text stream appends one character at a time.
inline void Append(const QString& path, const QByteArray& bytes) {
    const int fd =
        ::open(files::NameToBytes(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// Truncates the file in place (same file) and writes `bytes` from its start.
inline void Rewrite(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(files::NameToBytes(path).constData(), O_WRONLY | O_TRUNC | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// Puts another file in the place of the old one, the way log rotation does.
inline void Replace(const QString& path, const QByteArray& bytes) {
    Rewrite(path + ".new", bytes);
    ASSERT_EQ(::rename(files::NameToBytes(path + ".new").constData(),
                       files::NameToBytes(path).constData()),
              0);
}

} // namespace kestivo::live::test
