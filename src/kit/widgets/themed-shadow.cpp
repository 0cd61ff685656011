#include "themed-shadow.h"

#include <QEvent>
#include <QWidget>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"

namespace talvix {

ThemedShadow::ThemedShadow(QWidget *view, qreal darkOpacity, qreal lightOpacity, QPointF offset, qreal blur)
    : QGraphicsDropShadowEffect(view), _view(view), _darkOpacity(darkOpacity), _lightOpacity(lightOpacity)
{
    setOffset(offset);
    setBlurRadius(blur);
    view->setGraphicsEffect(this);
    // A subtree may force its own look, so the view's place counts too, not just the app's theme.
    view->installEventFilter(this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ThemedShadow::sync);
    sync();
}

bool ThemedShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        sync();
    return false;
}

void ThemedShadow::sync()
{
    QColor black(Qt::black);
    black.setAlphaF(AppColors::of(_view).isDark ? _darkOpacity : _lightOpacity);
    setColor(black);
}

} // namespace talvix
