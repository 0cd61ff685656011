#pragma once

#include <QColor>
#include <QFont>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace talvix {

// A number that counts from its old value to a new one and, with flash on, briefly turns green (up or
// unchanged) or red (down) before fading back to its resting colour.
class AnimatedCount : public QWidget
{
    Q_OBJECT
public:
    using Formatter = std::function<QString(double)>;

    // `colour` is the resting colour; the text colour of the look when none.
    AnimatedCount(double value, Formatter formatter, const QFont &font, std::optional<QColor> colour = {},
                  bool flash = true, std::chrono::milliseconds duration = std::chrono::milliseconds(650),
                  QWidget *parent = nullptr);

    void setValue(double value);
    // The formatter now writes the same value differently (another display currency): shown again at once.
    void reformat();
    void setColour(std::optional<QColor> colour);
    double value() const { return _to; }

    // What is drawn right now.
    double shown() const;
    QString text() const { return _formatter(shown()); }
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Formatter _formatter;
    QFont _font;
    std::optional<QColor> _colour;
    bool _flash;
    double _from;
    double _to;
    std::optional<QColor> _flashColour;
    QVariantAnimation _count; // 0 to 1, ease-out cubic
    QVariantAnimation _fade;  // 0 to 1 over 900 ms, linear
};

} // namespace talvix
