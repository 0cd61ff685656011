#include "navigator.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

#include <climits>

#include "state/session.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/accessible-updates.h"
#include "widgets/focus-before-caret.h"
#include "widgets/focus-in-view.h"
#include "widgets/form-focus.h"
#include "widgets/line-edit-accessible.h"
#include "widgets/window-shortcut.h"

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

Route::~Route()
{
    // Deleted directly or with its parent: whoever awaits it still gets an answer, and the stack moves on.
    end(std::nullopt);
    if (_navigator)
        _navigator->forget(this);
}

void Route::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_content && !isDialog())
        _content->setGeometry(rect());
}

namespace {
// Awaiters of ended routes that the event loop has not resumed yet. The application resumes what is left
// as it goes away, so that no awaiting coroutine is left holding its frame when the loop stops first.
QList<std::shared_ptr<RouteResult::State>> &pendingResumes()
{
    static QList<std::shared_ptr<RouteResult::State>> pending;
    return pending;
}

void resumePending(const std::shared_ptr<RouteResult::State> &state)
{
    if (pendingResumes().removeOne(state))
        state->waiter.resume();
}

void resumeAllPending()
{
    while (!pendingResumes().isEmpty())
        resumePending(pendingResumes().first());
}
} // namespace

void Route::end(std::optional<QVariant> result)
{
    if (_state->done)
        return;
    _state->done = true;
    _state->result = std::move(result);
    emit ended(_state->result);
    if (!_state->waiter)
        return;
    static const bool flushAtExit = (qAddPostRoutine(resumeAllPending), true);
    Q_UNUSED(flushAtExit);
    pendingResumes().append(_state);
    QTimer::singleShot(0, qApp, [state = _state] { resumePending(state); });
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
    Navigator *navigator = Navigator::of(this);
    if (event->key() == Qt::Key_Escape && navigator && navigator->top() == this)
        navigator->goBack();
    else
        QWidget::keyPressEvent(event);
}

QString DialogRoute::title() const
{
    QWidget *panel = content();
    if (!panel)
        return {};
    const auto *heading = panel->findChild<QLabel *>(QStringLiteral("dialogTitle"));
    return heading ? heading->text() : panel->accessibleName();
}

namespace {
// A route as screen readers find it: a dialog named by its title; a route a dialog covers is off screen and
// holds nothing, so that a reader stays in the dialog.
class RouteAccessible : public QAccessibleWidget
{
public:
    explicit RouteAccessible(Route *route)
        : QAccessibleWidget(route, route->isDialog() ? QAccessible::Dialog : QAccessible::Client)
    {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *dialog = qobject_cast<const DialogRoute *>(widget());
        return dialog && kind == QAccessible::Name ? dialog->title() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || covered();
        state.modal = role() == QAccessible::Dialog;
        return state;
    }

    int childCount() const override { return covered() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return covered() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return covered() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

private:
    bool covered() const
    {
        auto *route = static_cast<Route *>(widget());
        const Navigator *navigator = Navigator::of(route);
        return navigator && navigator->top() != route && navigator->routes().contains(route);
    }
};

QAccessibleInterface *routeFactory(const QString &, QObject *object)
{
    auto *route = qobject_cast<Route *>(object);
    return route ? new RouteAccessible(route) : nullptr;
}

// A withheld navigator holds nothing for screen readers: not even hidden may its screens be walked.
class NavigatorAccessible : public QAccessibleWidget
{
public:
    explicit NavigatorAccessible(Navigator *navigator) : QAccessibleWidget(navigator) {}

    int childCount() const override { return withheld() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return withheld() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return withheld() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

private:
    bool withheld() const { return static_cast<Navigator *>(widget())->isWithheld(); }
};

QAccessibleInterface *navigatorFactory(const QString &, QObject *object)
{
    auto *navigator = qobject_cast<Navigator *>(object);
    return navigator ? new NavigatorAccessible(navigator) : nullptr;
}
} // namespace

namespace {
// How the focus last came. Qt tells it only to the widget that takes it, just before focusChanged.
Qt::FocusReason &lastFocusReason()
{
    static Qt::FocusReason reason = Qt::OtherFocusReason;
    return reason;
}

// Tells screen readers that `widget` has the keyboard again, once what the event that gave it back does is
// done (the choice of a menu renames the button that opened it).
void reportFocusBack(QWidget *widget)
{
    QTimer::singleShot(0, widget, [widget] {
        if (!widget->hasFocus())
            return;
        QAccessibleEvent focus(widget, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    });
}

class FocusReasonWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        lastFocusReason() = static_cast<QFocusEvent *>(event)->reason();
        // A pop-up menu that closes hands the keyboard back without a focus change, which screen readers
        // would not hear: they would stay on the menu that is gone.
        if (lastFocusReason() == Qt::PopupFocusReason && watched->isWidgetType() && QAccessible::isActive())
            reportFocusBack(static_cast<QWidget *>(watched));
        return false;
    }
};

// A stack of views is read as the view it shows: without a name, a layered pane of its own around it
// would be read out before what it holds.
QAccessibleInterface *stackFactory(const QString &, QObject *object)
{
    auto *stack = qobject_cast<QStackedWidget *>(object);
    return stack && stack->accessibleName().isEmpty() ? new QAccessibleWidget(stack, QAccessible::Client)
                                                      : nullptr;
}

} // namespace

bool Route::focusNextPrevChild(bool next)
{
    if (!isVisible())
        return QWidget::focusNextPrevChild(next); // on its way out: the navigator settles the focus
    const QList<QWidget *> order = tabOrder(this);
    if (order.isEmpty())
        return true; // nothing to go to: the focus stays
    QWidget *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && !focused->isVisible()) {
        // Qt asks this when the control with the keyboard goes out of sight (a list reloads, an item goes):
        // the nearest control takes the keyboard, not whatever comes next in the window.
        if (QWidget *nearest = nearestControl(focused, this))
            nearest->setFocus(Qt::OtherFocusReason);
        return true;
    }
    qsizetype at = order.indexOf(focused);
    if (at < 0) {
        // On something Tab does not stop at (the route, a heading): go on from where it stands in the tree.
        const QList<QWidget *> tree = findChildren<QWidget *>();
        const qsizetype place = tree.indexOf(focused);
        at = next ? -1 : order.size();
        for (qsizetype i = 0; i < order.size() && place >= 0; ++i) {
            if (tree.indexOf(order.at(i)) < place)
                at = next ? i : i + 1;
        }
    }
    QWidget *target = order.at(((at + (next ? 1 : -1)) % order.size() + order.size()) % order.size());
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

Navigator::Navigator(QWidget *parent) : QWidget(parent), _overlay(new QWidget(this))
{
    static const bool readable = [] {
        QAccessible::installFactory(routeFactory);
        QAccessible::installFactory(navigatorFactory);
        QAccessible::installFactory(stackFactory);
        qApp->installEventFilter(new FocusReasonWatch(qApp));
        return true;
    }();
    Q_UNUSED(readable);
    gateAccessibleUpdates();
    readLineEditsWhole();
    reportFocusBeforeCaret();
    setObjectName(QStringLiteral("navigator"));
    _overlay->setObjectName(QStringLiteral("overlay"));
    _overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(qApp, &QApplication::focusChanged, this, &Navigator::guardFocus);
    // A closed dialog kept for a screen reader holds the user's data.
    connect(&Session::instance(), &Session::signedOut, this, &Navigator::dropLingering);
    addWindowShortcut(this, QKeySequence(Qt::Key_Escape), this, [this] { goBack(); });
}

Navigator::~Navigator()
{
    // The routes go with the navigator's children, after its own members: they must not call back.
    disconnect(qApp, nullptr, this, nullptr);
    for (const auto &route : std::as_const(_routes)) {
        if (route) {
            route->_navigator = nullptr;
            route->end(std::nullopt); // whoever awaits a route must not wait forever
        }
    }
}

namespace {
Navigator *enclosing(const QWidget *view)
{
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}
} // namespace

Navigator *Navigator::of(const QWidget *view)
{
    // A dialog kept for a screen reader is off the stack: what it still runs opens and closes nothing.
    Navigator *navigator = enclosing(view);
    return navigator && navigator->lingers(view) ? nullptr : navigator;
}

bool Navigator::withholds(const QWidget *view)
{
    for (const Navigator *navigator = enclosing(view); navigator; navigator = enclosing(navigator)) {
        if (navigator->isWithheld() || navigator->lingers(view))
            return true;
    }
    return false;
}

bool Navigator::lingers(const QWidget *view) const
{
    return _lingering && _lingering->_lingers && (view == _lingering || _lingering->isAncestorOf(view));
}

void Navigator::setWithheld(bool withheld)
{
    if (withheld == _withheld)
        return;
    _withheld = withheld;
    if (withheld) {
        QWidget *focused = QApplication::focusWidget();
        _heldFocus = isAncestorOf(focused) ? focused : nullptr;
        AccessibleAlerts::forgetNotices(window());
        hide();
        // Qt passes the keyboard on only when something else in the window takes it: keys must not reach
        // a field out of sight.
        if (_heldFocus && _heldFocus->hasFocus())
            _heldFocus->clearFocus();
        return;
    }
    Route *route = top();
    QWidget *back = _heldFocus;
    _heldFocus = nullptr;
    const bool returns = route && back && (back == route || route->isAncestorOf(back)) &&
                         back->isVisibleTo(this) && back->isEnabled();
    // Before the routes show, so that none of them starts the keyboard elsewhere as it does when shown.
    if (returns)
        back->setFocus(Qt::OtherFocusReason);
    show();
    // Qt told screen readers that every view of the routes hid, and tells only the navigator shows again.
    tellShownAgain(this);
    if (returns) {
        if (!back->hasFocus())
            back->setFocus(Qt::OtherFocusReason);
        reportFocusBack(back);
    } else if (route) {
        route->setFocus(Qt::OtherFocusReason);
        focusStart(route);
    }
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
    // A fresh start (signed in or out): nothing of before stays, not even for a screen reader.
    for (Route *old : below)
        remove(old, std::nullopt, false);
    dropLingering();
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

void Navigator::popTo(Route *route)
{
    while (_routes.contains(route) && top() != route)
        remove(top(), std::nullopt);
}

void Navigator::goBack()
{
    Route *route = top();
    const auto *dialog = qobject_cast<DialogRoute *>(route);
    if (dialog ? dialog->isBarrierDismissible() : canPop())
        popRoute(route);
}

namespace {
// A page that names no page of its own is named by its first heading, so that screen readers say what it is
// as it opens.
void nameByHeading(QWidget *page)
{
    if (!page || !page->accessibleName().isEmpty())
        return;
    QString heading;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        const QAccessibleInterface *read = QAccessible::queryAccessibleInterface(widget);
        if (!read)
            continue;
        if (read->role() == QAccessible::LayeredPane && !read->text(QAccessible::Name).isEmpty())
            return; // it holds named pages (the home's tabs)
        if (heading.isEmpty() && read->role() == QAccessible::Heading && widget->isVisible())
            heading = read->text(QAccessible::Name);
    }
    if (!heading.isEmpty())
        setPageName(page, heading);
}
} // namespace

void Navigator::insert(Route *route)
{
    if (route->isDialog())
        dropLingering();
    QWidget *focused = QApplication::focusWidget();
    route->_focusBefore = isAncestorOf(focused) ? focused : nullptr;
    route->_navigator = this;
    route->setParent(this);
    route->setGeometry(rect());
    // Measured before the routes under it are hidden: hiding the one under the pointer asks the display
    // server where the pointer is, whose answer waits until the server has drawn the frames sent before; the
    // route, shown after that, finds its texts measured.
    if (route->content())
        static_cast<void>(route->content()->sizeHint());
    _routes.append(route);
    route->raise();
    relayout();
    if (!route->isDialog())
        nameByHeading(route->content());
    if (!_withheld)
        route->setFocus();
    // Once the route and what it shows on arrival are in place.
    QTimer::singleShot(0, route, [this, route] { focusStart(route); });
    emit changed();
}

namespace {
// Puts the keyboard on the first control of `route`; false when it has none yet.
bool focusFirstControl(Route *route)
{
    for (QWidget *control : route->findChildren<QWidget *>()) {
        if (takesTabFocus(control)) {
            control->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

// Watches a dialog that opened without a control: once its panel has laid one out, the navigator starts its
// keyboard there.
class FirstControlWatch : public QObject
{
public:
    FirstControlWatch(Route *route, QWidget *panel, Navigator *navigator)
        : QObject(route), _route(route), _navigator(navigator)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { look(); });
        return false;
    }

private:
    void look()
    {
        const QWidget *focused = _route->window()->focusWidget();
        if (_navigator->top() != _route || (focused && focused != _route)) {
            deleteLater(); // gone under another route, or the user moved the keyboard
            return;
        }
        if (focusFirstControl(_route))
            deleteLater();
    }

    Route *_route;
    Navigator *_navigator;
};
} // namespace

void Navigator::focusStart(Route *route)
{
    const QWidget *focused = route->window()->focusWidget();
    if (route != top() || (focused && focused != route))
        return; // something of the route took the focus itself, or the route is gone under another
    if (!route->isDialog()) {
        focusPageStart(route);
        return;
    }
    if (focusFirstControl(route))
        return;
    // Nothing to take the keyboard yet (the dialog is still loading): its first control takes it as soon
    // as one shows, unless the user has moved it meanwhile.
    if (QWidget *panel = route->content())
        new FirstControlWatch(route, panel, this);
}

void Navigator::remove(Route *route, std::optional<QVariant> result, bool mayLinger)
{
    const bool wasTop = route == top();
    route->_navigator = nullptr;
    _routes.removeAll(route);
    relayout();
    // Straight back to where it was before the route came, before hiding the route makes Qt pass it on.
    if (wasTop)
        settleFocus(route->_focusBefore);
    route->hide();
    route->end(std::move(result));
    if (mayLinger && route->isDialog() && QAccessible::isActive()) {
        // Kept in place of being deleted later, for a screen reader (see the class). Until then it is as a
        // dialog deleted later is: what it does right after closing (opening a page) still finds the stack.
        dropLingering();
        _lingering = route;
        QTimer::singleShot(0, route, [route] {
            route->_lingers = true;
            // Its own timers and what it tells others stop here; out of sight, its polls have stopped.
            route->blockSignals(true);
            for (QObject *part : route->findChildren<QObject *>())
                part->blockSignals(true);
        });
    } else {
        route->deleteLater();
    }
    emit changed();
}

void Navigator::dropLingering()
{
    if (_lingering)
        _lingering->deleteLater();
    _lingering = nullptr;
}

void Navigator::forget(Route *route)
{
    const bool wasTop = route == top();
    route->_navigator = nullptr;
    _routes.removeAll(route);
    _routes.removeIf([](const QPointer<Route> &entry) { return entry.isNull(); });
    relayout();
    if (wasTop)
        settleFocus(route->_focusBefore);
    emit changed();
}

void Navigator::settleFocus(QWidget *before)
{
    Route *now = top();
    if (!now)
        return;
    if (_withheld) {
        _heldFocus = before; // once released
        return;
    }
    if (before && (before == now || now->isAncestorOf(before)) && before->isVisible() &&
        before->isEnabled()) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *focused = QApplication::focusWidget();
    if (!focused || (focused != now && !now->isAncestorOf(focused)))
        now->setFocus(Qt::OtherFocusReason);
}

void Navigator::guardFocus(QWidget *old, QWidget *now)
{
    if (_withheld && now && isAncestorOf(now)) {
        // Asked for in code while out of sight: it takes the keyboard once released.
        _heldFocus = now;
        if (old && !isAncestorOf(old))
            old->setFocus(Qt::OtherFocusReason);
        else
            now->clearFocus();
        return;
    }
    if (now && isAncestorOf(now)) {
        _lastFocus.clear();
        for (QWidget *w = now; w && w != this; w = w->parentWidget())
            _lastFocus << w;
        _lastFocusAt = now->mapTo(window(), QPoint(0, now->height() / 2)).y();
        // A click lands where it was aimed: the page moves only for the keyboard and the app.
        if (lastFocusReason() != Qt::MouseFocusReason)
            keepFocusInView(now);
    } else if (!now && old && !_lastFocus.isEmpty() && _lastFocus.constFirst() == old) {
        // The control with the keyboard was deleted (its card removed, its list built anew): once the
        // screen has settled, the nearest control takes the keyboard.
        QTimer::singleShot(0, this, &Navigator::recoverFocus);
    }
    Route *dialog = top();
    if (!now || !dialog || !dialog->isDialog() || now == dialog || dialog->isAncestorOf(now))
        return;
    for (const auto &route : std::as_const(_routes)) {
        if (route && route != dialog && route->isAncestorOf(now)) {
            // A route below the dialog took the focus (asked for in code): the dialog keeps it.
            QWidget *back = old && (old == dialog || dialog->isAncestorOf(old)) ? old : dialog;
            back->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void Navigator::keepFocusInView(QWidget *focused)
{
    const auto show = [](QWidget *widget) {
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        if (current.isValid())
            keepInView(view->viewport(), view->visualRect(current));
        else
            keepInView(widget);
    };
    show(focused);
    // Once what was shown with it has its place.
    QTimer::singleShot(0, focused, [focused, show] {
        if (focused->hasFocus())
            show(focused);
    });
}

void Navigator::recoverFocus()
{
    Route *route = top();
    const QWidget *focused = QApplication::focusWidget();
    if (!route || (focused && isAncestorOf(focused)))
        return;
    const QList<QWidget *> order = tabOrder(route);
    for (const QPointer<QWidget> &ancestor : std::as_const(_lastFocus)) {
        if (!ancestor || !ancestor->isVisible() || (ancestor != route && !route->isAncestorOf(ancestor)))
            continue;
        // The control of what is left whose middle is nearest to where the deleted one stood.
        QWidget *nearest = nullptr;
        int distance = INT_MAX;
        for (QWidget *control : order) {
            if (control != ancestor && !ancestor->isAncestorOf(control))
                continue;
            const int middle = control->mapTo(window(), QPoint(0, control->height() / 2)).y();
            if (qAbs(middle - _lastFocusAt) < distance) {
                distance = qAbs(middle - _lastFocusAt);
                nearest = control;
            }
        }
        if (nearest) {
            nearest->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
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
