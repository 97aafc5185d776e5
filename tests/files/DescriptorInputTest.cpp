#include "FileTestSupport.h"
#include "NativeFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace tcoder {
namespace {

constexpr int BufferBytes = 64 * 1024; // what the stream reads at a time

// peek() sees what each refill of the buffer returns: the first byte of the new bytes, as an
// unsigned character, never taken for the end.
TEST(DescriptorInput, GivesEveryByteAcrossItsRefills) {
    QByteArray bytes(BufferBytes + 3, 'a');
    bytes[0] = '\xff';
    bytes[BufferBytes] = '\x80';
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in"));
    test::putFile(path, bytes);
    const FileHandle handle = OpenRegularFile(ToFsPath(path));
    ASSERT_TRUE(handle.isOpen());
    DescriptorInput in(handle.fd());

    EXPECT_EQ(in.peek(), 0xff);
    std::string first(BufferBytes, '\0');
    ASSERT_TRUE(in.read(first.data(), BufferBytes));
    EXPECT_EQ(in.peek(), 0x80);
    std::string rest;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get())
        rest += static_cast<char>(c);
    EXPECT_EQ(first + rest, bytes.toStdString());
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
}

} // namespace
} // namespace tcoder
