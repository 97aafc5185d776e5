#include "Look.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace look {

QFont font(Face face, int pixelSize, bool bold, bool underline) {
    QFont f;
    if (face == Face::Narrow)
        f.setFamilies({QStringLiteral("Liberation Sans Narrow"),
                       QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    else if (face == Face::Signs)
        f.setFamilies({QStringLiteral("DejaVu Sans")});
    else
        f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setUnderline(underline);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void textColour(QWidget* w, const QColor& text) {
    QPalette p = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Active, role, text), p.setColor(QPalette::Inactive, role, text);
    w->setPalette(p);
}

void style(QWidget* w, const QFont& f, const QColor& text) {
    w->setFont(f);
    if (text.isValid())
        textColour(w, text);
}

} // namespace look
