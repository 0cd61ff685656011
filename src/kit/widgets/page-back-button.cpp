/*
 * On a click, looks up the route holding the button and pops it without a result; outside a
 * navigator the click does nothing.
 */
#include "page-back-button.h"

#include "widgets/navigator.h"

namespace talvix {

PageBackButton::PageBackButton(QWidget *parent)
    : IconButton(QStringLiteral("arrow_back"), 22, QStringLiteral("Back"), parent)
{
    setObjectName(QStringLiteral("backButton"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
}

} // namespace talvix
