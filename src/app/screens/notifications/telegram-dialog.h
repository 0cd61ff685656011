#pragma once

#include <QCoro/QCoroTask>

#include "services/notifications/telegram.service.h"
#include "state/load.h"
#include "widgets/dialog-panel.h"

#include <chrono>
#include <optional>

namespace talvix {

class Poller;

// Links the user's Telegram account: shows whether it is linked, starts a linking by opening the service's
// deep link in Telegram and waits for it to complete, and unlinks.
class TelegramDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit TelegramDialog(QWidget *parent = nullptr);

    // How often the link status is asked while a linking waits: 3 s (tests shorten it).
    static std::chrono::milliseconds pollInterval;

private:
    QWidget *_buildHeader();
    void _buildBody();
    QWidget *_linkedView();
    QWidget *_unlinkedView();
    QWidget *_errorView();
    void _close();

    void _load();
    void _show(const TelegramLinkStatus &status);
    QCoro::Task<> _connect();
    void _startPolling();
    QCoro::Task<> _unlink();

    TelegramService _service;
    std::optional<TelegramLinkStatus> _status;
    std::optional<TelegramLinkRequest> _pending;
    bool _connecting = false;
    bool _unlinking = false;
    std::optional<QString> _error;
    // The load shows its spinner and its failure; the poll while a linking waits shows neither.
    Load<TelegramLinkStatus> _statusLoad{[this] { return _service.status(); },
                                         [this](const TelegramLinkStatus &status) { _show(status); }};
    Load<TelegramLinkStatus> _statusPoll{[this] { return _service.status(); },
                                         [this](const TelegramLinkStatus &status) { _show(status); }};
    Poller *_poller;
};

// Opens the Telegram dialog over `context`; completes when it closes.
QCoro::Task<> showTelegramDialog(QWidget *context);

} // namespace talvix
