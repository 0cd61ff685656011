#pragma once

#include <QSize>
#include <QWidget>

#include <memory>

namespace talvix {
class Navigator;

// A window with the root navigator and the snack bars, as the app gives its pages; nothing signed in.
class Stage
{
public:
    explicit Stage(QSize size = {1100, 860});
    ~Stage();

    QWidget *window() const { return _window.get(); }
    Navigator *navigator() const { return _navigator; }
    // The content of the route on top.
    QWidget *top() const;
    // Pushes `page` as a full page and shows the window.
    void push(QWidget *page);

private:
    std::unique_ptr<QWidget> _window;
    Navigator *_navigator;
};
} // namespace talvix
