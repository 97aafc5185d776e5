// Placing a window by its frame, as the desktop draws it. Until the desktop has decorated a
// window once, the toolkit knows nothing of its frame; it is then taken to be the frame of a
// window that has been decorated (the window it is placed by, or any window of the program),
// so that even the first showing lands where it should. Only the very first window of the
// program can find no such window.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace placing {

// What the desktop adds around the window's client area, or its best guess.
QMargins margins(const QWidget* window, const QWidget* placedBy = nullptr);
// Puts the window's frame at `where` (its size taken from the window and `around`).
void place(QWidget* window, QPoint frameTopLeft, const QMargins& around);

} // namespace placing
