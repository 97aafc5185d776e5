#include "Look.h"

#include <QDebug>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace look {

namespace {

QStringList families(Face face) {
    switch (face) {
    case Face::Narrow:
        return {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                QStringLiteral("DejaVu Sans")};
    case Face::Heavy:
        return {QStringLiteral("Roboto"), QStringLiteral("Liberation Sans"),
                QStringLiteral("DejaVu Sans")};
    case Face::Mono:
        return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
    case Face::Signs:
        return {QStringLiteral("DejaVu Sans")};
    case Face::Sans:
        break;
    }
    return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

} // namespace

QFont font(Face face, int pixelSize, bool bold, bool underline) {
    QFont f;
    f.setFamilies(families(face));
    f.setPixelSize(pixelSize);
    // The heavy face is a face of its own weight; where it is missing, the fallback is bold.
    f.setWeight(face == Face::Heavy ? QFont::Black : bold ? QFont::Bold : QFont::Normal);
    f.setUnderline(underline);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont font(const QString& faceName) {
    const QStringList words = faceName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const std::pair<const char*, Face> names[] = {
        {"sans", Face::Sans}, {"narrow", Face::Narrow}, {"heavy", Face::Heavy},
        {"mono", Face::Mono}, {"signs", Face::Signs},
    };
    bool sized = false;
    const int pixels = words.size() >= 2 ? words[1].toInt(&sized) : 0;
    if (sized && pixels > 0)
        for (const auto& [name, face] : names)
            if (words[0] == QLatin1String(name))
                return font(face, pixels, words.contains(QStringLiteral("bold")),
                            words.contains(QStringLiteral("underline")));
    qWarning("no such face: %s", qPrintable(faceName));
    return {};
}

void applyFaces(QWidget* window) {
    // The window first: its controls take its face unless they name their own.
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QVariant name = w->property("face");
        if (name.isValid())
            w->setFont(font(name.toString()));
    }
}

} // namespace look
