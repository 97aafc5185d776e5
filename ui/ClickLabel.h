// A label that is clicked like a button (the start window's way on and out, the authors
// window's closing picture): a left click inside it, or Enter or Space while it has the focus,
// raises clicked(). A screen reader sees a button it can press.
#pragma once

#include <QLabel>

class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
