#include "navigator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace talvix {

GlobalKey<Navigator> &navigatorKey()
{
    static GlobalKey<Navigator> key;
    return key;
}

Route::Route(QWidget *content) : _content(content)
{
    content->setParent(this);
}

void Route::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_content && !isDialog())
        _content->setGeometry(rect());
}

void Route::end(std::optional<QVariant> result)
{
    if (_state->done)
        return;
    _state->done = true;
    _state->result = std::move(result);
    if (_state->waiter)
        QTimer::singleShot(0, qApp, [state = _state] { state->waiter.resume(); });
}

PageRoute::PageRoute(QWidget *page) : Route(page)
{
    setAutoFillBackground(false);
}

DialogRoute::DialogRoute(QWidget *panel, bool barrierDismissible, QColor barrier)
    : Route(panel), _barrierDismissible(barrierDismissible), _barrier(barrier)
{
    setFocusPolicy(Qt::StrongFocus);
}

void DialogRoute::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (QWidget *panel = content()) {
        const QSize hint =
            panel->sizeHint().boundedTo(size() - QSize(32, 32)).expandedTo(panel->minimumSize());
        QRect frame(QPoint(0, 0), hint);
        frame.moveCenter(rect().center());
        panel->setGeometry(frame);
    }
}

void DialogRoute::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), _barrier);
}

void DialogRoute::mousePressEvent(QMouseEvent *event)
{
    // Presses the panel's own widgets ignore bubble up here; only those outside it fall on the barrier.
    const bool onPanel = content() && content()->geometry().contains(event->position().toPoint());
    if (_barrierDismissible && !onPanel && event->button() == Qt::LeftButton) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(this);
    }
}

void DialogRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && _barrierDismissible) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

Navigator::Navigator(QWidget *parent) : QWidget(parent), _overlay(new QWidget(this))
{
    setObjectName(QStringLiteral("navigator"));
    _overlay->setObjectName(QStringLiteral("overlay"));
    _overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
}

Navigator::~Navigator()
{
    // Whoever awaits a route must not wait forever.
    for (const auto &route : std::as_const(_routes)) {
        if (route)
            route->end(std::nullopt);
    }
}

Navigator *Navigator::of(const QWidget *view)
{
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

Route *Navigator::routeOf(const QWidget *view)
{
    for (auto *w = const_cast<QWidget *>(view); w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(w))
            return route;
    }
    return nullptr;
}

QList<Route *> Navigator::routes() const
{
    QList<Route *> list;
    for (const auto &route : _routes) {
        if (route)
            list << route.data();
    }
    return list;
}

QCoro::Task<std::optional<QVariant>> Navigator::push(Route *route)
{
    RouteResult result = route->result();
    insert(route);
    co_return co_await result;
}

QCoro::Task<std::optional<QVariant>> Navigator::pushReplacement(Route *route, std::optional<QVariant> result)
{
    RouteResult pushed = route->result();
    Route *old = top();
    insert(route);
    if (old)
        remove(old, std::move(result));
    co_return co_await pushed;
}

QCoro::Task<std::optional<QVariant>> Navigator::pushAndRemoveAll(Route *route)
{
    RouteResult pushed = route->result();
    const QList<Route *> below = routes();
    insert(route);
    for (Route *old : below)
        remove(old, std::nullopt);
    co_return co_await pushed;
}

void Navigator::pop(std::optional<QVariant> result)
{
    if (Route *route = top())
        remove(route, std::move(result));
}

void Navigator::popRoute(Route *route, std::optional<QVariant> result)
{
    if (route && _routes.contains(route))
        remove(route, std::move(result));
}

void Navigator::insert(Route *route)
{
    route->setParent(this);
    route->setGeometry(rect());
    _routes.append(route);
    route->raise();
    relayout();
    route->setFocus();
    emit changed();
}

void Navigator::remove(Route *route, std::optional<QVariant> result)
{
    _routes.removeAll(route);
    route->hide();
    relayout();
    route->end(std::move(result));
    route->deleteLater();
    emit changed();
}

void Navigator::relayout()
{
    qsizetype firstShown = _routes.size() - 1;
    while (firstShown > 0 && _routes.at(firstShown) && _routes.at(firstShown)->isDialog())
        --firstShown;
    for (qsizetype i = 0; i < _routes.size(); ++i) {
        if (Route *route = _routes.at(i)) {
            route->setGeometry(rect());
            route->setVisible(i >= firstShown);
        }
    }
    _overlay->setGeometry(rect());
    _overlay->raise();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace talvix
