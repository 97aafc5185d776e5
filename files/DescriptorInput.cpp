/*
 * Lets stream code read an open descriptor in blocks of up to 64 KiB; the descriptor stays the
 * caller's to close.
 */
#include "NativeFile.h"

#include <stdexcept>

namespace tcoder {

DescriptorInput::Buffer::Buffer(int fd) : fd_(fd), bytes_(64 * 1024) {}

std::streambuf::int_type DescriptorInput::Buffer::underflow() {
    const long n = ReadSome(fd_, bytes_.data(), bytes_.size());
    if (n < 0)
        throw std::runtime_error("read error"); // the stream turns this into badbit
    if (n == 0)
        return traits_type::eof();
    setg(bytes_.data(), bytes_.data(), bytes_.data() + n);
    return traits_type::to_int_type(bytes_[0]);
}

DescriptorInput::DescriptorInput(int fd) : std::istream(nullptr), buffer_(fd) {
    // The base is constructed before buffer_, so it starts without one; setting it here also
    // clears the badbit a null buffer leaves.
    rdbuf(&buffer_);
}

} // namespace tcoder
