#include "NativeFile.h"

#include <cstring>

namespace tcoder {

namespace {

// Where the last character of [begin, end) starts when that character is not complete yet;
// end when it is.
char* UnfinishedCharacter(char* begin, char* end) {
    for (int back = 1; back <= 3 && end - back >= begin; ++back) {
        const auto byte = static_cast<unsigned char>(end[-back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? end - back : end;
    }
    return end;
}

} // namespace

DescriptorOutput::Buffer::Buffer(int fd) : fd_(fd), bytes_(64 * 1024) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
}

bool DescriptorOutput::Buffer::writeUpTo(char* end) {
    const char* from = pbase();
    while (from < end) {
        const long n = WriteSome(fd_, from, static_cast<std::size_t>(end - from));
        if (n <= 0) {
            setp(bytes_.data(), bytes_.data() + bytes_.size());
            return false;
        }
        from += n;
    }
    const auto rest = static_cast<std::size_t>(pptr() - end);
    std::memmove(bytes_.data(), end, rest);
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    pbump(static_cast<int>(rest));
    return true;
}

std::streambuf::int_type DescriptorOutput::Buffer::overflow(int_type c) {
    // Full: a character that is not complete yet waits for its other bytes.
    if (!writeUpTo(UnfinishedCharacter(pbase(), pptr())))
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorOutput::Buffer::sync() {
    return writeUpTo(pptr()) ? 0 : -1;
}

DescriptorOutput::DescriptorOutput(int fd) : std::ostream(nullptr), buffer_(fd) {
    rdbuf(&buffer_);
}

DescriptorOutput::~DescriptorOutput() {
    flush();
}

} // namespace tcoder
