#include "ui/button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace dx::ui {

void ButtonKeys::install() {
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<ButtonKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return; // installed already
    app->installEventFilter(new ButtonKeys(app));
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    if (held != Qt::NoModifier)
        return false;
    // Only the focused item itself: a key that a focused field leaves
    // unused travels on to its parents, and a button among them must not
    // take it.
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || !item->inherits("QQuickAbstractButton") || !item->window() ||
        item->window()->activeFocusItem() != item)
        return false;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, key->nativeScanCode(), key->nativeVirtualKey(),
                    key->nativeModifiers(), QStringLiteral(" "), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(item, &space);
    key->setAccepted(space.isAccepted());
    return true;
}

} // namespace dx::ui
