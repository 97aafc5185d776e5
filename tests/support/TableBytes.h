// The bytes of .prs table files, for tests that need a file on disk or a broken one.
#pragma once

#include "Store.h"

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tcoder::test {

// Each value as four little-endian bytes, as the table file stores every integer.
inline QByteArray Int32Bytes(std::initializer_list<int32_t> values) {
    QByteArray out;
    for (const int32_t v : values) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            out.append(static_cast<char>((u >> shift) & 0xFFu));
    }
    return out;
}

// A table file: the row count and the state count as given (they need not match rows),
// then rows.
inline QByteArray TableBytes(int32_t rowCount, int32_t stateCount,
                             const std::vector<TTransition>& rows) {
    QByteArray out = Int32Bytes({rowCount, stateCount});
    for (const TTransition& t : rows)
        out += Int32Bytes({t.FromState, t.ToState, t.Weight});
    return out;
}

} // namespace tcoder::test
