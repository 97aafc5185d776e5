// The keys that press what has the focus, alike in every window and every clicked label.
#pragma once

#include <QKeyEvent>

namespace keys {

// Return or the keypad's Enter, without a modifier.
inline bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Enter or Space.
inline bool pressesFocused(const QKeyEvent* key) {
    return isEnter(key) || (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier);
}

} // namespace keys
