#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QPainter;

namespace talvix {

// A track circle and, from the top and clockwise, an arc for the share of the session left.
struct RingPainter
{
    double progress = 0;
    QColor ringColour;
    QColor trackColour;
    qreal strokeWidth = 2.5;

    void paint(QPainter &painter, const QRectF &square) const;
    // Whether it draws visibly other pixels than `old` on a ring `diameter` device pixels across: another
    // colour, an arc whose end has moved by half a pixel (a session of 15 minutes moves it by a seventh of a
    // pixel a second, and every repaint redraws the dock under its shadow), or one that has reached its end.
    bool shouldRepaint(const RingPainter &old, qreal diameter) const;
};

// A ring around a child (the avatar) showing how much of the sign-in session is left; its hover text
// says how long. Not drawn while the session's end is unknown.
class SessionRing : public QWidget
{
    Q_OBJECT
public:
    SessionRing(QWidget *child, qreal avatarSize = 30, qreal strokeWidth = 2.5, qreal gap = 3,
                QWidget *parent = nullptr);

    // Draws everything at this multiple of its size (the dock shrinks in narrow windows).
    void setScale(qreal scale);
    std::optional<double> progress() const { return _progress; }
    QString text() const { return ringText(_remaining); }

    // Green above half the session, amber down to a fifth, red below.
    static QColor ringColour(double progress);
    static QString ringText(std::optional<std::chrono::seconds> remaining);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _start();
    void _tick();
    // None while the ring is not drawn.
    std::optional<RingPainter> painter() const;

    QWidget *_child;
    qreal _avatarSize;
    qreal _strokeWidth;
    qreal _gap;
    qreal _scale = 1;
    QTimer _timer;
    std::optional<double> _progress;
    std::optional<std::chrono::seconds> _remaining;
    std::optional<RingPainter> _painted;
};

} // namespace talvix
