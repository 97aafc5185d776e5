// The windows' pictures are vector drawings; they are rendered at the size they are shown.
#pragma once

#include <QIcon>
#include <QString>

class QLabel;

// Fills the label with the drawing at resource, scaled to the label's size.
void setPicture(QLabel* label, const QString& resource);

// A button glyph by its name in the picture set ("save", "help", ...).
QIcon glyph(const QString& name);
