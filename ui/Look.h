// The faces and pictures of the windows. Each face is the one the layout was made for where
// the system has it (Arial, Arial Narrow, Arial Black: Windows), and otherwise a free face of
// the same metrics: Liberation Sans and Liberation Sans Narrow, Roboto Black for the heavy
// title face, DejaVu for whatever a face lacks. The layout's MS Sans Serif is always
// Liberation Sans. Debian provides the free faces; the Windows build brings them in its fonts
// folder.
//
// A form names the face of a control in its "face" property, as "<face> <pixels>" with
// "bold" and "underline" after it when wanted, e.g. "narrow 11 bold", and the picture of a
// label in its "picture" property. A form file can hold neither pixel sizes nor fallback
// faces nor a picture for each screen density, so the names are turned into fonts and
// pictures here.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>

class QWidget;

namespace look {

// Sans: MS Sans Serif, the toolkit's own face. Signs: a face that has the radical and
// circled-times signs.
enum class Face { Sans, Arial, Narrow, Heavy, Mono, Signs };

QFont font(Face face, int pixelSize, bool bold = false, bool underline = false);
// The font a face name stands for; the default font when the name means nothing.
QFont font(const QString& faceName);
// Gives the window, and every control in it that names a face, the font of that face.
void applyFaces(QWidget* window);
// Gives every label in the window that names a picture that picture, for the density of
// the screen the window is on.
void applyPictures(QWidget* window);

// The picture :/pictures/<name>.png, or its 2x bitmap for a screen of more than one device
// pixel per pixel; a null pixmap when there is no such picture.
QPixmap picture(const QString& name, qreal devicePixelRatio);

// The font of every text that names no face: the windows' own, "sans 11".
QFont defaultFont();

// Before the first window: the faces that came with the program, the default font for the
// whole program, and the style and colours the windows were drawn for on every system: the
// toolkit's own Fusion, which keeps the forms' colours (a native style would draw its own
// buttons and lists).
void prepareLook();

} // namespace look
