#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <array>
#include <functional>

class QPainter;

namespace talvix {

class AppColors;

// Plain text in a colour of the look in force, cut with an ellipsis after its last allowed line. Used for
// every text that may come from the web service: it never interprets markup. A label, so screen readers
// read its whole text, also where the screen shows it cut.
class TextView : public QLabel
{
    Q_OBJECT
public:
    using ColourRole = std::function<QColor(const AppColors &)>;

    TextView(const QString &text, const QFont &font, ColourRole colour, int maxLines = 1,
             QWidget *parent = nullptr);

    void setColourRole(ColourRole colour);
    // The colour the text is drawn in where the view stands.
    QColor colour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

    using QLabel::font;
    // The app font at a pixel size and weight.
    static QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    // The system's fixed-width face at this size: addresses and hashes.
    static QFont monoFont(qreal pixelSize);
    // Wraps `text` to `width`, at most `maxLines` lines, the last one cut with an ellipsis; returns the
    // height used. A line feed starts a new line. Paints only when `painter` is given, each line placed by
    // the horizontal part of `alignment`.
    static qreal layOut(QPainter *painter, const QPointF &topLeft, qreal width, const QString &text,
                        const QFont &font, int maxLines, Qt::Alignment alignment = Qt::AlignLeft);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColourRole _colour;
    int _maxLines;
    // The last heights worked out: layouts ask them again and again, for a few widths in turn, and wrapping a
    // long text at each ask costs a list of many more than all else they do.
    struct Measured
    {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Measured, 4> _measured;
    mutable qsizetype _measuredNext = 0;
    mutable QString _measuredText;
    mutable QFont _measuredFont;
};

// Text in the look's text colour at `opacity`: what most cards, screens and dialogs show.
TextView *text(const QString &content, const QFont &font, qreal opacity = 1, int maxLines = 1);
// The upper-case caption above a form field.
TextView *fieldCaption(const QString &caption);

} // namespace talvix
