// Windows-1251, the code page of the result file, from a table of its own: the codec library
// is not there on every system. Characters the code page lacks are written as ICU writes
// them, so the bytes are the same everywhere: the substitute byte 0x1A for each, except the
// invisible format characters (zero-width space, joiners, variation selectors, ...), which
// are left out; an unpaired surrogate is one such character.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tcoder {

QByteArray EncodeWindows1251(QStringView text);

// Every byte its character; 0x98, which the code page leaves out, as U+0098, as ICU reads it.
QString DecodeWindows1251(QByteArrayView bytes);

} // namespace tcoder
