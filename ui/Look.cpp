#include "Look.h"

#include "Properties.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace look {

namespace {

QStringList families(Face face) {
    switch (face) {
    case Face::Arial:
        return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                QStringLiteral("DejaVu Sans")};
    case Face::Narrow:
        return {QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")};
    case Face::Heavy:
        return {QStringLiteral("Arial Black"), QStringLiteral("Roboto"),
                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    case Face::Mono:
        return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
    case Face::Signs:
        return {QStringLiteral("DejaVu Sans")};
    case Face::Sans:
        break;
    }
    // Not MS Sans Serif itself, nor Microsoft Sans Serif: neither has a bold face, and a
    // system that lends them draws the bold captions regular (or, lacking them, a serif).
    return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

// Alt alone takes the keys to the menu bar, as on Windows, so that the menus that have no
// key of their own ("Помощь") are reached by keyboard too.
class KeyboardMenus : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QFont font(Face face, int pixelSize, bool bold, bool underline) {
    QFont f;
    f.setFamilies(families(face));
    // In pixels rather than points, so that text keeps its size in the layout whatever the
    // screen's dots per inch.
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
        {"sans", Face::Sans},   {"arial", Face::Arial}, {"narrow", Face::Narrow},
        {"heavy", Face::Heavy}, {"mono", Face::Mono},   {"signs", Face::Signs},
    };
    // For "narrow 11 bold" the second word gives 11 pixels, the first selects Face::Narrow, and
    // bold is found among the words. A missing, non-numeric or non-positive size falls through to
    // the warning.
    bool sized = false;
    const int pixels = words.size() >= 2 ? words[1].toInt(&sized) : 0;
    if (sized && pixels > 0)
        for (const auto& [name, face] : names)
            if (words[0] == QLatin1String(name))
                return font(face, pixels, words.contains(QStringLiteral("bold")),
                            words.contains(QStringLiteral("underline")));
    qWarning("no such face: %s", qPrintable(faceName));
    // A default font sets no attribute of its own, so a widget given it shows the font it
    // inherits.
    return {};
}

void applyFaces(QWidget* window) {
    // The window first: its controls take its face unless they name their own.
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QVariant name = w->property(prop::Face);
        if (name.isValid())
            w->setFont(font(name.toString()));
    }
}

QPixmap picture(const QString& name, qreal devicePixelRatio) {
    const QString base = QStringLiteral(":/pictures/") + name;
    // The 2x bitmap is read with its density (the reader takes it from the "@2x").
    if (devicePixelRatio > 1) {
        // Any ratio above 1, such as 1.25, asks for the 2x bitmap; without one the plain bitmap is
        // used.
        const QPixmap sharp(base + QStringLiteral("@2x.png"));
        if (!sharp.isNull())
            return sharp;
    }
    return QPixmap(base + QStringLiteral(".png"));
}

void applyPictures(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QVariant name = label->property(prop::Picture);
        if (!name.isValid())
            continue;
        const QPixmap p = picture(name.toString(), label->devicePixelRatioF());
        if (p.isNull())
            qWarning("no such picture: %s", qPrintable(name.toString()));
        label->setPixmap(p);
    }
}

QFont defaultFont() {
    return font(Face::Sans, 11);
}

void prepareLook() {
    // The faces in the folder of faces that came with the program (fonts beside it), known
    // to the toolkit before any window is made; where the system provides them there is none.
    // Read here: the toolkit's renderer would open the files by a name in the system's code
    // page, which cannot hold every folder's name.
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        QFile face(folder.filePath(file));
        if (!face.open(QIODevice::ReadOnly) ||
            QFontDatabase::addApplicationFontFromData(face.readAll()) < 0)
            qWarning("cannot load the face %s", qPrintable(face.fileName()));
    }
    QApplication::setStyle(new KeyboardMenus(QStringLiteral("Fusion")));
    // Its own colours too: where the forms name none, Windows would lend its system colours.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // Every text that names no face of its own takes the windows' one, also in the toolkit's
    // message boxes, menus and file dialogs, which would otherwise take the system's faces for
    // them (with a serif where the system lacks those). After the style: setting one gives
    // them the system's faces again.
    QApplication::setFont(defaultFont());
}

} // namespace look
