/*
 * Supplies wallet dialogs with a heading, a button row and two coroutines that open a panel and
 * wait for its result. openDialog() hands on whatever the route was popped with, and askDialog()
 * reduces that to yes or no.
 */
#include "dialog-pieces.h"

#include <QHBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

TextView *dialogHeading(const QString &title)
{
    auto *heading =
        new TextView(title, TextView::font(17, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    heading->setObjectName(QStringLiteral("dialogTitle"));
    setAccessibleRole(heading, QAccessible::Heading);
    return heading;
}

// Connects only "Cancel", which pops with false; the caller connects `confirm` itself and has to
// add the returned row to a layout. Equal stretch gives both buttons the same share of the width.
QHBoxLayout *cancelAndConfirm(QWidget *dialog, PrimaryButton *confirm, const QString &cancelName)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *cancel = new TextButton(QStringLiteral("Cancel"), {}, TextButton::Style::neutral);
    cancel->setObjectName(cancelName);
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cancel->setFixedHeight(46);
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] {
        if (Navigator *navigator = Navigator::of(dialog))
            navigator->popRoute(Navigator::routeOf(dialog), false);
    });
    confirm->setFixedHeight(46);
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    return row;
}

QCoro::Task<std::optional<QVariant>> openDialog(QWidget *from, QWidget *panel)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        // The panel is this function's to dispose of when there is no navigator to show it.
        delete panel;
        co_return std::nullopt;
    }
    // Built outside the co_await: GCC 12 mishandles temporaries made there.
    auto *route = new DialogRoute(panel);
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result;
}

QCoro::Task<bool> askDialog(QWidget *from, QWidget *panel)
{
    const std::optional<QVariant> result = co_await openDialog(from, panel);
    // A dialog that ended without a result counts as a no, just like false.
    co_return result && result->toBool();
}

} // namespace talvix
