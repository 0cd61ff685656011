#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>

namespace talvix {

// Draws its widget at an opacity and moved down by a distance (up when negative). Drawing only: the
// widget's place for the pointer does not move. Sets itself on `view`, which owns it.
class FadeSlideEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit FadeSlideEffect(QWidget *view);

    // The frames (states set) that draw the view as it was drawn last, before it is drawn anew: a change
    // inside it shows that late at most (100 ms at 60 Hz), while each frame costs the UI thread a blend only.
    static constexpr int kFramesPerDrawing = 6;

    void setState(qreal opacity, qreal shift);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    // The part of the view that `painter` paints now, moved back by the shift: all that is drawn off screen.
    QRect partPainted(QPainter *painter) const;

    QWidget *_view;
    QPixmap _drawn; // the view's part `_drawnPart` as painted last, at its top left
    QRect _drawnPart;
    int _framesSinceDrawn = 0;
    qreal _opacity = 1;
    qreal _shift = 0;
};

// An entrance: after a delay the child fades in while sliding `offset` pixels into place (positive from
// below). Plays once, when first shown.
class FadeSlideIn : public QWidget
{
    Q_OBJECT
public:
    FadeSlideIn(QWidget *child, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                qreal offset, QWidget *parent = nullptr);
    // Makes its child only as it starts to fade in: the blocks of a view that enter one after another are
    // then built one at a time with the UI thread free between them, not all in the event that made the view.
    FadeSlideIn(std::function<QWidget *()> make, std::chrono::milliseconds delay,
                std::chrono::milliseconds duration, qreal offset, QWidget *parent = nullptr);

    // None until made.
    QWidget *child() const { return _child; }
    // 0 before the entrance starts, 1 once it has played.
    qreal progress() const { return _progress; }

    // The entrance's progress at `elapsed` into its run: 0 throughout the delay, then ease-out cubic to 1.
    static qreal progressAt(std::chrono::milliseconds elapsed, std::chrono::milliseconds delay,
                            std::chrono::milliseconds duration);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void apply(qreal progress);
    void makeChild();

    std::function<QWidget *()> _make; // until the child is made
    QWidget *_child = nullptr;
    std::chrono::milliseconds _delay;
    std::chrono::milliseconds _duration;
    qreal _offset;
    qreal _progress = 0;
    bool _started = false;
    FadeSlideEffect *_effect;
    QVariantAnimation _run;
};

} // namespace talvix
