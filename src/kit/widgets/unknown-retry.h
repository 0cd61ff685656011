#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace talvix {

class Poller;

// Asks again for what a view tells is not known (a figure, a card's body that failed), once it is on: while
// the view tells of something not known, every `interval` while it is on screen, the first time one interval
// after it began to, and at once each time the view is shown again (another tab, a hidden window). It asks
// through the view's own "Retry", so whoever loads what the view tells of does so as ever.
class UnknownRetry : public QObject
{
    Q_OBJECT
public:
    // 30 s; tests shorten it.
    static std::chrono::milliseconds interval;

    UnknownRetry(QWidget *view, std::function<void()> ask);

    // Off unless set: a view on a screen that polls anyway leaves it off.
    void setOn(bool on);
    // Whether the view tells of something not known now; what just failed is not asked for again at once.
    void setActive(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _asks() const { return _on && _active; }
    void _update(bool asked);

    QWidget *_view;
    std::function<void()> _ask;
    Poller *_poller = nullptr; // made when first turned on
    bool _on = false;
    bool _active = false;
    bool _hidden = false; // since it began to ask
};

} // namespace talvix
