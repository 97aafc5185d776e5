/*
 * Sends a whole byte array to a descriptor through repeated partial writes.
 */
#include "CliTestSupport.h"

namespace tcoder::cli::test {

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const qsizetype n = WriteSome(fd, p, left);
        // Stops on 0 too: left would not shrink.
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace tcoder::cli::test
