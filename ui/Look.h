// Fonts and colours of the classic look, mapped onto the fonts a Linux desktop has:
// Liberation Sans and Liberation Sans Narrow are metric-compatible with the faces the
// layout was made for; DejaVu covers anything they lack.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace look {

// Signs: a face that has the radical and circled-times signs.
enum class Face { Sans, Narrow, Signs };

QFont font(Face face, int pixelSize, bool bold = false, bool underline = false);
// Sets the font and, when colour is valid, the text colour of the widget.
void style(QWidget* w, const QFont& font, const QColor& text = QColor());
void textColour(QWidget* w, const QColor& text);

} // namespace look
