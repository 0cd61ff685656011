#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

namespace talvix {

// The colour roles of the look in force where a view stands. A subtree can force a look by setting the
// dynamic property "talvixDark" on its top widget.
class AppColors
{
public:
    static AppColors of(const QWidget *view);
    static AppColors forMode(bool dark) { return AppColors(dark); }

    bool isDark;

    QColor background() const { return isDark ? QColor(0xFF0D1117) : QColor(0xFFF3F5F9); }
    QColor surface() const { return isDark ? QColor(0xFF161B22) : QColor(0xFFFFFFFF); }
    QColor border() const { return isDark ? QColor(0xFF21262D) : QColor(0xFFE7EAF0); }
    QColor text() const { return isDark ? QColor(0xFFFFFFFF) : QColor(0xFF171C26); }
    // The text colour at a reduced opacity: secondary text, hairlines and fills.
    QColor text(qreal opacity) const { return withOpacity(text(), opacity); }

    static QColor accent() { return QColor(0xFF6C63FF); }
    static QColor gain() { return QColor(0xFF00E5A0); }
    static QColor loss() { return QColor(0xFFFF5C5C); }
    static QColor warning() { return QColor(0xFFFFB020); }
    static QColor notice() { return QColor(0xFF2D333B); }
    static QColor errorNotice() { return QColor(0xFFB3392F); }

    static QColor withOpacity(QColor colour, qreal opacity);
    static QColor blend(const QColor &from, const QColor &to, qreal t);
    // An opaque colour from six hexadecimal digits, with or without "#" and blanks around them ("#f7931a",
    // " F7931A "); none for anything else.
    static std::optional<QColor> fromHex(const QString &text);
    // The widget palette of each look, applied by the application object.
    static QPalette darkTheme();
    static QPalette lightTheme();

private:
    explicit AppColors(bool dark) : isDark(dark) {}
};

} // namespace talvix
