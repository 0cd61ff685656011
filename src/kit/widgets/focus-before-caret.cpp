#include "focus-before-caret.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "widgets/accessible-updates.h"

namespace talvix {

namespace {
// The field taking the focus, while Qt delivers its focus-in (which moves its caret) and before Qt reports
// the focus to screen readers.
QPointer<QObject> &arriving()
{
    static QPointer<QObject> field;
    return field;
}

// Once the focus is reported: the caret and the selection where they are now.
void reportCaret(QObject *field)
{
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(field);
    QAccessibleTextInterface *text = read ? read->textInterface() : nullptr;
    if (!text || !read->state().focused)
        return;
    if (text->selectionCount() > 0) {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QAccessibleTextSelectionEvent selection(field, start, end);
        QAccessible::updateAccessibility(&selection);
    }
    QAccessibleTextCursorEvent cursor(field, text->cursorPosition());
    QAccessible::updateAccessibility(&cursor);
}

// Qt tells of the new focus widget after its focus-in and reports it to screen readers right after that.
void focusDelivered()
{
    QObject *field = arriving();
    if (!field)
        return;
    arriving() = nullptr;
    holdCaretOf(nullptr);
    QMetaObject::invokeMethod(
        field, [field] { reportCaret(field); }, Qt::QueuedConnection);
}
class FocusInWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType() || !QAccessible::isActive())
            return false;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(watched);
        if (!read || !read->textInterface())
            return false;
        arriving() = watched;
        holdCaretOf(watched);
        // Should no focus change follow, the caret is not held past this event.
        QMetaObject::invokeMethod(qApp, &focusDelivered, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void reportFocusBeforeCaret()
{
    static const bool installed = [] {
        qApp->installEventFilter(new FocusInWatch(qApp));
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { focusDelivered(); });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace talvix
