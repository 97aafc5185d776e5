// A line of a window's own text (the start window's title lines). A screen reader reads the
// lines with the window, as its description, not each as a label of some control.
#pragma once

#include <QLabel>

class TextLine : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};
