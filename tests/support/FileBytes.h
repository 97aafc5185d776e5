// Whole files as bytes, by names that reach the file system byte for byte.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tcoder::test {

// "<unreadable>" when the file cannot be read, so that a comparison shows it.
inline QByteArray FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return QByteArray("<unreadable>");
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return QByteArray::fromStdString(bytes);
}

inline QByteArray FileBytes(const QString& path) {
    return FileBytes(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

} // namespace tcoder::test
