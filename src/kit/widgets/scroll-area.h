#pragma once

#include <QScrollArea>

namespace talvix {

// A frameless scroll area of the app, on the surface around it. It takes no focus itself: the keyboard goes
// to what it holds (Qt scrolls to that, and the page keys still scroll it from there), and a screen reader
// never lands on a nameless container. Screen readers read every scroll area (a QScrollArea) of the app
// through it, each part asked for only while it is there.
class ScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);
};

} // namespace talvix
