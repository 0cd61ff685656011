#include "delete-wallet-dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

DeleteWalletDialog::DeleteWalletDialog(const Wallet &wallet, QWidget *parent) : DialogPanel(380, 1.0, parent)
{
    setObjectName(QStringLiteral("deleteWalletDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new TextView(QStringLiteral("Delete wallet?"), TextView::font(17, QFont::DemiBold),
                               [](const AppColors &c) { return c.text(); });
    title->setObjectName(QStringLiteral("dialogTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    column->addWidget(title);
    column->addSpacing(10);
    const QString name = wallet.label.value_or(QString()).isEmpty() ? wallet.shortAddress() : *wallet.label;
    auto *text = new TextView(
        QStringLiteral("\"%1\" and all of its stored transactions will be removed. This cannot be undone.")
            .arg(name),
        TextView::font(14), [](const AppColors &c) { return c.text(0.7); }, 6);
    text->setObjectName(QStringLiteral("deleteText"));
    column->addWidget(text);
    column->addSpacing(22);

    const auto close = [this](bool confirmed) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), confirmed);
    };
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = new TextButton(QStringLiteral("Cancel"), {}, TextButton::Style::neutral);
    cancel->setObjectName(QStringLiteral("deleteCancel"));
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cancel->setFixedHeight(46);
    connect(cancel, &QAbstractButton::clicked, this, [close] { close(false); });
    auto *confirm = new PrimaryButton(QStringLiteral("Delete"));
    confirm->setObjectName(QStringLiteral("deleteConfirm"));
    confirm->setFill(AppColors::loss());
    confirm->setFixedHeight(46);
    connect(confirm, &QAbstractButton::clicked, this, [close] { close(true); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);
    setBody(body);
}

QCoro::Task<bool> showDeleteWalletDialog(QWidget *screen, Wallet wallet)
{
    Navigator *navigator = Navigator::of(screen);
    if (!navigator)
        co_return false;
    auto *route = new DialogRoute(new DeleteWalletDialog(wallet));
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result && result->toBool();
}

} // namespace talvix
