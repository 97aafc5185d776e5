// The result window's list of codes. A code of underscores (a state left without a code) is
// drawn as a row of short dashes across the middle of its own line, in the list's bright-text
// colour, so that it never reads as a line over the code below it. The text stays the
// underscores: that is what the result file holds.
#pragma once

#include <QPlainTextEdit>

class CodeList : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CodeList(QWidget* parent = nullptr);

    // Whether a line of the list is the mark of an uncoded state.
    static bool isUncoded(const QString& line);
    // Where the dashes of an uncoded line are drawn, in viewport coordinates (empty for any
    // other line).
    QList<QRectF> dashes(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
