/*
 * Shows underscore codes as dashes without changing the text: a highlighter makes the underscores
 * transparent, and paintEvent fills the rectangles that dashes() derives from the text layout.
 * Both sides ask isUncoded, so hiding and drawing agree on which lines are meant.
 */
#include "CodeList.h"

#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The underscores themselves are not drawn; the list paints its dashes in their place.
class HiddenMarks : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        if (!CodeList::isUncoded(text))
            return;
        QTextCharFormat hidden;
        hidden.setForeground(Qt::transparent);
        setFormat(0, int(text.size()), hidden);
    }
};

} // namespace

CodeList::CodeList(QWidget* parent) : QPlainTextEdit(parent) {
    // The document is the highlighter's parent and deletes it.
    new HiddenMarks(document());
}

bool CodeList::isUncoded(const QString& line) {
    // all_of is true for an empty line, so emptiness is tested first.
    return !line.isEmpty() &&
           std::all_of(line.begin(), line.end(), [](QChar c) { return c == QLatin1Char('_'); });
}

QList<QRectF> CodeList::dashes(int line) const {
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid() || !isUncoded(block.text()) || !block.layout() ||
        block.layout()->lineCount() == 0)
        return {};
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    const QTextLine text = block.layout()->lineAt(0);
    const QFontMetricsF metrics(font());
    // Across the middle of where the digits of a code stand, as thick as a stroke of a digit.
    const qreal thickness = std::max(2.0, std::round(metrics.height() / 8));
    // With the line at 0, ascent 16, cap height 12 and font height 20, the middle is 10 and the
    // thickness 3, so the dash starts at 9.
    const qreal middle = box.top() + text.y() + text.ascent() - metrics.capHeight() / 2;
    QList<QRectF> marks;
    // length() counts the block separator: "__" has length 3 and gets two dashes.
    for (int i = 0; i < block.length() - 1; ++i) {
        const qreal left = text.cursorToX(i);
        const qreal width = text.cursorToX(i + 1) - left;
        // A fifth of the width stays free on each side: a character 10 wide at 30 gets a dash from
        // 32 to 38.
        marks << QRectF(box.left() + left + width * 0.2, std::round(middle - thickness / 2),
                        width * 0.6, thickness);
    }
    return marks;
}

void CodeList::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const QColor colour = palette().color(QPalette::BrightText);
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        if (blockBoundingGeometry(b).translated(contentOffset()).top() > viewport()->height())
            break;
        for (const QRectF& dash : dashes(b.blockNumber()))
            painter.fillRect(dash, colour);
    }
}
