#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "widgets/global-key.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace talvix {

class Navigator;

// The awaitable end of a route. Resumes its awaiter from the event loop, never from inside the navigator
// operation that ended the route, and never drops it when the route is deleted.
class RouteResult
{
public:
    struct State
    {
        bool done = false;
        std::optional<QVariant> result;
        std::coroutine_handle<> waiter;
    };

    explicit RouteResult(std::shared_ptr<State> state) : _state(std::move(state)) {}
    bool await_ready() const noexcept { return _state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    std::optional<QVariant> await_resume() const { return _state->result; }

private:
    std::shared_ptr<State> _state;
};

// One entry of the navigator's stack. A route ends exactly once: popped with a result, or removed or
// deleted (result none); whoever pushed it gets that result.
class Route : public QWidget
{
    Q_OBJECT
public:
    ~Route() override;

    // Dialog routes keep the routes below them visible.
    virtual bool isDialog() const { return false; }
    QWidget *content() const { return _content; }

signals:
    // The route ended with `result`, at once, before whoever pushed it hears of it from the event loop.
    void ended(const std::optional<QVariant> &result);

protected:
    explicit Route(QWidget *content);
    void resizeEvent(QResizeEvent *event) override;
    // Tab and Shift+Tab go round the route's own controls, in the order of `tabOrder`.
    bool focusNextPrevChild(bool next) override;

private:
    friend class Navigator;
    void end(std::optional<QVariant> result);

    RouteResult result() const { return RouteResult(_state); }

    QPointer<QWidget> _content;
    std::shared_ptr<RouteResult::State> _state = std::make_shared<RouteResult::State>();
    Navigator *_navigator = nullptr; // while on a navigator's stack
    QPointer<QWidget> _focusBefore;  // what had the focus when the route was pushed
    bool _lingers = false;           // ended, and kept out of sight for a screen reader
};

// A full-window page.
class PageRoute : public Route
{
    Q_OBJECT
public:
    explicit PageRoute(QWidget *page);
};

// A panel over a dimming barrier. A click on the barrier or Escape dismisses it (result none) when allowed.
// While it is on top, the routes below take neither focus nor input, and screen readers find them off screen.
// It is read as a dialog named by its title (the panel's `dialogTitle`, else the panel's accessible name),
// and opens with the focus on its first control.
class DialogRoute : public Route
{
    Q_OBJECT
public:
    explicit DialogRoute(QWidget *panel, bool barrierDismissible = true,
                         QColor barrier = QColor(0, 0, 0, 138));
    bool isDialog() const override { return true; }
    bool isBarrierDismissible() const { return _barrierDismissible; }
    QString title() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _barrierDismissible;
    QColor _barrier;
};

// The in-window stack of routes. Routes below the top page stay alive but hidden. When the top route goes,
// the focus returns straight to what had it before that route came. A page opens with the focus on its first
// named control or heading, a dialog on its first control; Escape goes back from a page opened over another.
// A page that names no page itself (setPageName) is named by its first heading, which screen readers say as
// it opens. The control the keyboard or the app moved the focus to is kept in view, clear of what floats
// over the page; a control a click gave the focus stays where it is, so that the click lands. When the
// control with the keyboard goes out of sight or is deleted, the control nearest to it takes the keyboard.
// While a screen reader is active, a dialog that closes stays, hidden, until the next dialog opens, the stack
// starts anew (pushAndRemoveAll) or the session ends: a screen reader reads the control that takes the
// keyboard next against the last one it read, in the dialog, and once that is deleted it reads the control
// alone, without the page around it. From the next turn of the event loop on, such a dialog names no
// navigator, says nothing and sends no signal.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator above a view; nullptr outside one.
    static Navigator *of(const QWidget *view);

    // Each resolves with the result the route ends with.
    QCoro::Task<std::optional<QVariant>> push(Route *route);
    QCoro::Task<std::optional<QVariant>> pushReplacement(Route *route, std::optional<QVariant> result = {});
    // Removes every route below the new one.
    QCoro::Task<std::optional<QVariant>> pushAndRemoveAll(Route *route);

    // Ends the top route with a result.
    void pop(std::optional<QVariant> result = {});
    void popRoute(Route *route, std::optional<QVariant> result = {});
    // Ends every route above `route`, without a result.
    void popTo(Route *route);
    // What Escape does: dismisses the dialog on top when it may be, or goes back from a page opened over
    // another. A window-wide shortcut; a dialog also answers the key itself.
    void goBack();
    bool canPop() const { return _routes.size() > 1; }

    // Withheld (the app locked over it), the navigator keeps every route as it was, out of sight: nothing of
    // it takes the keyboard or the pointer, screen readers find nothing in it and hear nothing of it.
    // Released, the keyboard returns to the control that had it, or starts on the route on top.
    void setWithheld(bool withheld);
    bool isWithheld() const { return _withheld; }
    // Whether `view` lies in a withheld navigator.
    static bool withholds(const QWidget *view);

    QList<Route *> routes() const;
    Route *top() const { return _routes.isEmpty() ? nullptr : _routes.last().data(); }
    // The route that holds `view`.
    static Route *routeOf(const QWidget *view);
    // A layer above every route that lets pointer events through (the toast lives here).
    QWidget *overlay() const { return _overlay; }

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class Route;
    void insert(Route *route);
    // `mayLinger`: a dialog may stay for a screen reader (see above).
    void remove(Route *route, std::optional<QVariant> result, bool mayLinger = true);
    // The dialog kept for a screen reader goes.
    void dropLingering();
    // Whether `view` lies in the dialog kept for a screen reader, once it has fallen silent.
    bool lingers(const QWidget *view) const;
    // A route deleted without the navigator leaves the stack.
    void forget(Route *route);
    void relayout();
    void settleFocus(QWidget *before);
    void guardFocus(QWidget *old, QWidget *now);
    void keepFocusInView(QWidget *focused);
    // After the control with the keyboard was deleted: the control nearest to it takes the keyboard.
    void recoverFocus();
    // Where a route's keyboard starts once it is shown, unless something of it took the focus already.
    void focusStart(Route *route);

    QList<QPointer<Route>> _routes;
    QWidget *_overlay;
    // The control with the keyboard and what holds it, nearest first, and the height of its middle in the
    // window: where the keyboard goes when that control is deleted.
    QList<QPointer<QWidget>> _lastFocus;
    int _lastFocusAt = 0;
    bool _withheld = false;
    QPointer<QWidget> _heldFocus; // what takes the keyboard again once released
    QPointer<Route> _lingering;   // the dialog that closed last, kept for a screen reader
};

// The root navigator, for what has no view of its own to start from (the toast, the session-expired hook).
GlobalKey<Navigator> &navigatorKey();

} // namespace talvix
