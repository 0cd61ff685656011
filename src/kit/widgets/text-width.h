#pragma once

#include <QFont>
#include <QString>

namespace talvix {

// The advance of `text` in `font`, as QFontMetricsF::horizontalAdvance gives it, shaped once per font and
// text on the UI thread: layouts ask for size hints again at every pass, and shaping the same words again
// each time was much of a screen's first frame.
qreal textWidth(const QFont &font, const QString &text);

// `text` cut at the right with an ellipsis to `width`, as QFontMetricsF::elidedText cuts it; a text that fits
// comes back as it is, without being shaped again.
QString elidedToWidth(const QFont &font, const QString &text, qreal width);

} // namespace talvix
