/*
 * Makes shortcuts that win over the focused widget. Each one is an ordinary QShortcut, also listed
 * with a single event filter on the application. When Qt asks a widget whether it wants a key for
 * itself, the filter answers for it if a listed shortcut covers that widget, and Qt goes on to
 * fire the shortcut.
 */
#include "window-shortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace talvix {

namespace {
// Qt offers a key to the focused widget before it fires a shortcut; a text field claims keys it edits with.
// The window's shortcuts are offered to nobody first.
class ShortcutKeys : public QObject
{
public:
    // The filter is installed with the first shortcut, so the application object must exist by
    // then.
    static ShortcutKeys &instance()
    {
        static ShortcutKeys *keys = [] {
            auto *made = new ShortcutKeys;
            qApp->installEventFilter(made);
            return made;
        }();
        return *keys;
    }

    void add(QShortcut *shortcut) { _shortcuts << shortcut; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        // Shortcuts deleted since the last key leave null pointers, which must go before the loop
        // dereferences them.
        _shortcuts.removeIf([](const QPointer<QShortcut> &gone) { return gone.isNull(); });
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        for (const QPointer<QShortcut> &shortcut : std::as_const(_shortcuts)) {
            const auto *scope = qobject_cast<QWidget *>(shortcut->parent());
            if (shortcut->isEnabled() && shortcut->key() == pressed && scope &&
                scope->isAncestorOf(static_cast<QWidget *>(watched))) {
                // Ignored means that nobody claimed the key, and returning true keeps the event
                // from the widget, which might accept it.
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QList<QPointer<QShortcut>> _shortcuts;
};
} // namespace

QShortcut *addWindowShortcut(QWidget *scope, const QKeySequence &keys, QObject *owner,
                             std::function<void()> action)
{
    auto *shortcut = new QShortcut(keys, scope);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, owner, std::move(action));
    // The scope is the shortcut's parent, so the shortcut ends with the scope or the owner,
    // whichever goes first.
    QObject::connect(owner, &QObject::destroyed, shortcut, &QObject::deleteLater);
    ShortcutKeys::instance().add(shortcut);
    return shortcut;
}

} // namespace talvix
