/*
 * Shows a message in a tinted, bordered box, with one colour chosen by kind for text, icon and
 * box. setMessage() drives it: it sets the text, shows or hides the banner, and then either
 * announces the message or just stores it for screen readers.
 */
#include "form-banner.h"

#include <QHBoxLayout>
#include <QPainter>

#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

FormBanner::FormBanner(Kind kind, int gapBelow, QWidget *parent)
    : QWidget(parent), _kind(kind), _gapBelow(gapBelow),
      _text(new TextView(
          {}, TextView::font(13), [this](const AppColors &) { return colour(); }, 50, this))
{
    setAccessibleRole(this, QAccessible::AlertMessage);
    _text->setObjectName(QStringLiteral("bannerText"));
    const QString icon = kind == Kind::success ? QStringLiteral("check_circle_outline")
                         : kind == Kind::error ? QStringLiteral("error_outline")
                                               : QStringLiteral("info_outline");
    auto *iconView = new IconView(icon, 16, this);
    iconView->setColor(colour());
    auto *row = new QHBoxLayout(this);
    // The gap below is part of the widget's own bottom margin, so it disappears from the form
    // together with the banner; paintEvent() leaves the same strip unpainted.
    row->setContentsMargins(14, 12, 14, 12 + gapBelow);
    row->setSpacing(8);
    row->addWidget(iconView, 0, Qt::AlignTop);
    row->addWidget(_text, 1);
    hide();
}

QColor FormBanner::colour() const
{
    switch (_kind) {
    case Kind::success:
        return AppColors::gain();
    case Kind::error:
        return AppColors::loss();
    case Kind::info:
        break;
    }
    return AppColors::accent();
}

void FormBanner::setMessage(const std::optional<QString> &message)
{
    const QString text = message.value_or(QString());
    _text->setText(text);
    // Only a missing message hides the banner; an empty string still shows the box.
    setVisible(message.has_value());
    // isVisible() stays false while a parent is hidden, even after setVisible(true), so a message
    // set before its screen appears is not announced here.
    if (message && isVisible()) {
        AccessibleAlerts::announce(this, text);
    } else {
        // Shown later with its screen, or gone: nothing to read out now.
        setAccessibleName(text);
        setAccessibleDescription(text);
    }
}

QString FormBanner::text() const
{
    return _text->text();
}

void FormBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBorderedBox(p, QRectF(rect()).adjusted(0, 0, 0, -_gapBelow), AppColors::withOpacity(colour(), 0.1),
                     AppColors::withOpacity(colour(), 0.3), 10);
}

} // namespace talvix
