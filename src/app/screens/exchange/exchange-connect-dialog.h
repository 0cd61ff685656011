#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange.service.h"
#include "state/load.h"
#include "widgets/form-dialog.h"

#include <memory>
#include <optional>

class QVBoxLayout;

namespace talvix {

class FlowLayout;
class InputField;
class PrimaryButton;
class ProgressRing;
class TextView;

// Registers an exchange account with the web service by its API key: the exchange from the service's
// catalog, an optional label, the key and the optional secret. Closes with true once the service took it.
// A connection whose reply was lost is one among the user's connections that was not there before it.
class ExchangeConnectDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit ExchangeConnectDialog(QWidget *parent = nullptr);

    const std::optional<QList<ExchangeInfo>> &catalog() const { return _catalog; }
    const std::optional<QString> &chosen() const { return _chosen; }

    QCoro::Task<> submit();

private:
    // The service took the connection: said, and the dialog closes.
    void _connected();
    QWidget *_buildBody();
    void _showCatalog(const QList<ExchangeInfo> &catalog);
    void _refresh();

    ExchangeService _service;
    std::optional<QList<ExchangeInfo>> _catalog;
    std::optional<QString> _chosen;
    Load<QList<ExchangeInfo>> _exchanges{
        [this] { return _service.availableExchanges(); },
        [this](const QList<ExchangeInfo> &catalog) { _showCatalog(catalog); }};

    ProgressRing *_catalogSpinner = nullptr;
    TextView *_noExchanges = nullptr;
    QWidget *_segments = nullptr;
    FlowLayout *_segmentLayout = nullptr;
    InputField *_label = nullptr;
    InputField *_apiKey = nullptr;
    InputField *_apiSecret = nullptr;
    PrimaryButton *_connect = nullptr;
};

// The user's exchange connections, each with a button that removes it at once. Removals may be in flight
// together; a refusal says why on the error line, a removal that got no reply says nothing.
class ExchangeManageDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit ExchangeManageDialog(QList<ExchangeConnection> connections, QWidget *parent = nullptr);

    const QList<ExchangeConnection> &connections() const { return _connections; }
    // Whether a connection was removed; shared with whoever opened the dialog, which outlives it.
    std::shared_ptr<bool> changed() const { return _changed; }

    QCoro::Task<> remove(ExchangeConnection connection);

private:
    void _refresh();

    ExchangeService _service;
    QList<ExchangeConnection> _connections;
    std::shared_ptr<bool> _changed = std::make_shared<bool>(false);

    QVBoxLayout *_rows;
};

// Opens the connect dialog over `from`; true once an exchange was connected.
QCoro::Task<bool> showExchangeConnectDialog(QWidget *from);
// Opens the manage dialog over `from`; true when a connection was removed, however the dialog was closed.
QCoro::Task<bool> showExchangeManageDialog(QWidget *from, QList<ExchangeConnection> connections);

} // namespace talvix
