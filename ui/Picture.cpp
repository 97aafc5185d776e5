#include "Picture.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The pictures are compiled into the static window library, where nothing would pull
// them into an executable; every window that shows one goes through this file.
static void initPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace {
const bool picturesReady = (initPictures(), true);
} // namespace

void setPicture(QLabel* label, const QString& resource) {
    QSvgRenderer renderer(resource);
    const qreal ratio = label->devicePixelRatioF();
    QPixmap pixmap(label->size() * ratio);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
}

QIcon glyph(const QString& name) {
    return QIcon(QStringLiteral(":/pictures/%1.svg").arg(name));
}
