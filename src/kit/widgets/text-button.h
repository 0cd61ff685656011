#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

#include <functional>

#include "widgets/painted-button.h"

namespace talvix {

class AppColors;
class ProgressRing;

// A button with a label and an optional icon before it: plain coloured text ("Retry"), a tinted box ("Load
// more", "Sync"), a filled box ("Add wallet"), or a neutral box ("Cancel"). While busy it is disabled and
// shows a spinner with its busy label.
class TextButton : public PaintedButton
{
    Q_OBJECT
public:
    enum class Style
    {
        plain,
        tinted,
        filled,
        neutral,
    };

    TextButton(const QString &label, const QString &icon, Style style, QWidget *parent = nullptr);

    using ColourRole = std::function<QColor(const AppColors &)>;

    // The colour of a plain, tinted or filled button; the accent unless set.
    void setColour(const QColor &colour);
    // A colour that follows the look in force (a plain "Cancel" in dimmed text).
    void setColourRole(ColourRole colour);
    void setPixelSize(int pixelSize);
    void setBusy(bool busy, const QString &busyLabel = {});
    bool isBusy() const { return _busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Layout
    {
        QFont font;
        QString text;
        QRectF icon; // where the icon or the spinner goes; empty without one
        qreal textLeft = 0;
    };

    QColor base() const;
    QColor ink() const;
    Layout layOut() const;
    void placeSpinner();
    QString shownLabel() const;

    QString _icon;
    Style _style;
    QColor _colour;
    ColourRole _colourRole;
    int _pixelSize = 14;
    bool _busy = false;
    QString _busyLabel;
    bool _hovered = false;
    ProgressRing *_spinner;
};

} // namespace talvix
