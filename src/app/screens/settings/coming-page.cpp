/*
 * Builds a still page around one title: a back button on top, then an icon, the title and a fixed
 * sentence, with the background filled behind them in paintEvent.
 */
#include "coming-page.h"

#include <QPainter>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/back-button.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/text-view.h"

namespace talvix {

ComingPage::ComingPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("comingPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 28, 24, 28);
    page->setSpacing(0);
    auto *back = new BackButton;
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, since the page may not be under a navigator yet while it is
        // being built; with none found the click does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    page->addWidget(back);
    // Shares the spare height 2 to 3 with the stretch at the end: of 500 px left over, 200 go
    // above the icon and 300 below the text.
    page->addStretch(2);

    auto *icon = new IconView(QStringLiteral("hourglass_empty"), 44);
    icon->setColourRole([](const AppColors &c) { return c.text(0.25); });
    page->addWidget(icon, 0, Qt::AlignHCenter);
    page->addSpacing(16);
    auto *heading =
        new TextView(title, TextView::font(22, QFont::Bold), [](const AppColors &c) { return c.text(); });
    heading->setObjectName(QStringLiteral("comingTitle"));
    heading->setAlignment(Qt::AlignHCenter);
    setAccessibleRole(heading, QAccessible::Heading);
    page->addWidget(heading);
    page->addSpacing(8);
    auto *text = new TextView(
        QStringLiteral("This page comes with a later version of Talvix."), TextView::font(14),
        [](const AppColors &c) { return c.text(0.55); }, 3);
    text->setAlignment(Qt::AlignHCenter);
    page->addWidget(text);
    page->addStretch(3);
}

void ComingPage::paintEvent(QPaintEvent *)
{
    // The colours are asked for at each paint rather than kept.
    QPainter(this).fillRect(rect(), AppColors::of(this).background());
}

} // namespace talvix
