/*
 * Lays out a tile, two texts and an optional control inside one button, and paints by hand what is
 * no widget: the highlight, the divider and the chevron. The action flag, fixed at construction,
 * decides whether the row takes focus and hover and shows a chevron.
 */
#include "setting-row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// Used both for the space kept free in the layout and for the painted chevron, so the texts cannot
// run under it.
constexpr int kChevron = 20;
constexpr int kSide = 16;
} // namespace

SettingRow::SettingRow(const QString &icon, const QString &subtitle, const QString &title, bool action,
                       QWidget *trailing, QWidget *parent)
    : PaintedButton(parent), _action(action),
      _subtitle(new TextView(subtitle, TextView::font(12), [](const AppColors &c) { return c.text(0.5); }))
{
    // paintEvent does not draw this text; titleView shows the title.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    if (action) {
        setAttribute(Qt::WA_Hover); // tinted while the pointer is on it
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        // Tab skips the row itself, and assistive tools meet it as a group.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleRole(this, QAccessible::Grouping);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSide, 14, kSide, 14);
    row->setSpacing(14);
    auto *tile = new TintBadge(TintBadge::Glyph::icon, icon, AppColors::accent(), 36, 19);
    tile->setCorner(10);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleView =
        new TextView(title, TextView::font(14, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    titleView->setObjectName(QStringLiteral("settingTitle"));
    texts->addWidget(titleView);
    _subtitle->setObjectName(QStringLiteral("settingSubtitle"));
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    if (action)
        row->addSpacing(kChevron); // painted
}

void SettingRow::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    // Keeps the spoken description in step with the visible subtitle.
    setAccessibleDescription(subtitle);
}

QString SettingRow::subtitle() const
{
    return _subtitle->text();
}

void SettingRow::setDividerAbove(bool divider)
{
    _dividerAbove = divider;
    update();
}

void SettingRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    // Hover, focus and press share one box; a press deepens the tint, and only focus adds an
    // outline.
    if (_action && (underMouse() || hasFocus() || isDown())) {
        const QColor outline =
            hasFocus() ? AppColors::withOpacity(AppColors::accent(), 0.5) : Qt::transparent;
        paintBorderedBox(p, QRectF(rect()).adjusted(4, 4, -4, -4), colors.text(isDown() ? 0.06 : 0.035),
                         outline, 10);
    }
    if (_dividerAbove)
        p.fillRect(QRectF(kSide, 0, width() - 2 * kSide, 1), colors.text(0.06));
    if (_action) {
        // In a row 300 wide and 64 high the chevron starts at x = 300 - 16 - 20 = 264 and y = (64
        // - 20) / 2 = 22.
        const QRectF chevron(width() - kSide - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron);
        Icon::paint(p, chevron, QStringLiteral("chevron_right"), colors.text(0.3));
    }
}

} // namespace talvix
