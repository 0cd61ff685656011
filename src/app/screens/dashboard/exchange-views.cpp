#include "exchange-views.h"

#include <QVBoxLayout>

#include "widgets/app-colors.h"
#include "widgets/text-view.h"

namespace talvix {

// Until the exchange overview and its connect and manage dialogs are part of the app, the dashboard shows
// the chosen connection's name where its overview goes, and the dialogs change nothing. With them:
//     exchangeOverviewFor: reuse `current` when it is an ExchangeOverview of the same connection id (after
//         setTab(tab)), else `new ExchangeOverview(connection, tab)`;
//     connectExchange: `return showExchangeConnectDialog(from);`
//     manageExchanges: `return showExchangeManageDialog(from, std::move(connections));`

QWidget *exchangeOverviewFor(QWidget *current, const ExchangeConnection &connection, int tab)
{
    Q_UNUSED(tab);
    if (current && current->objectName() == QStringLiteral("exchangeOverview-") + connection.id)
        return current;
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("exchangeOverview-") + connection.id);
    auto *column = new QVBoxLayout(overview);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new TextView(connection.label.isEmpty() ? connection.exchangeName : connection.label,
                                   TextView::font(15, QFont::DemiBold),
                                   [](const AppColors &c) { return c.text(0.5); }));
    return overview;
}

QCoro::Task<bool> connectExchange(QWidget *from)
{
    Q_UNUSED(from);
    co_return false;
}

QCoro::Task<bool> manageExchanges(QWidget *from, QList<ExchangeConnection> connections)
{
    Q_UNUSED(from);
    Q_UNUSED(connections);
    co_return false;
}

} // namespace talvix
