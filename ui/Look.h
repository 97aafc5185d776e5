// The faces of the windows on a Linux desktop. Liberation Sans and Liberation Sans Narrow
// have the metrics of the faces the layout was made for; Roboto Black stands in for the
// heavy title face; DejaVu covers whatever a face lacks.
//
// A form names the face of a control in its "face" property, as "<face> <pixels>" with
// "bold" and "underline" after it when wanted, e.g. "narrow 11 bold". A form file can hold
// neither pixel sizes nor fallback faces, so the names are turned into fonts here.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace look {

// Signs: a face that has the radical and circled-times signs.
enum class Face { Sans, Narrow, Heavy, Mono, Signs };

QFont font(Face face, int pixelSize, bool bold = false, bool underline = false);
// The font a face name stands for; the default font when the name means nothing.
QFont font(const QString& faceName);
// Gives the window, and every control in it that names a face, the font of that face.
void applyFaces(QWidget* window);

} // namespace look
