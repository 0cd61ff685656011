#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace talvix {

enum class ThemeMode
{
    dark,
    light
};

// Registers the embedded Inter faces and makes Inter the application font.
void loadAppFonts();

// The user's choice of look for the whole process, kept in the preference `theme_mode`.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    static ThemeController &instance();

    ThemeMode mode() const { return _mode; }
    bool isDark() const { return _mode != ThemeMode::light; }

    static QCoro::Task<> load();
    static QCoro::Task<> setDark(bool dark);

signals:
    void changed();

private:
    void setMode(ThemeMode mode);

    ThemeMode _mode = ThemeMode::dark;
};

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
    // The widget palette of each look, applied by the application object.
    static QPalette darkTheme();
    static QPalette lightTheme();

private:
    explicit AppColors(bool dark) : isDark(dark) {}
};

// The pill switch between the dark and the light look; a button, so assistive tools announce it as one.
class ThemeToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ThemeToggle(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {64, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync(bool animate);
    void toggle();

    bool _dark = true;
    QVariantAnimation _slide; // 0 at the dark end, 1 at the light end
    QVariantAnimation _turn;  // the icon's turn and fade, 0.65 to 1
};

} // namespace talvix
