#include "form-focus.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace talvix {

namespace {
class FocusOnShow : public QObject
{
public:
    explicit FocusOnShow(QWidget *field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *field = static_cast<QWidget *>(watched);
        // Later than the navigator, which focuses a route as it places it.
        QTimer::singleShot(0, field, [field] {
            if (field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        });
        deleteLater();
        watched->removeEventFilter(this);
        return false;
    }
};
} // namespace

void focusWhenShown(QWidget *field)
{
    new FocusOnShow(field);
}

void chainTabOrder(const QList<QWidget *> &widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

} // namespace talvix
