#pragma once

#include <QCoro/QCoroTask>

#include "services/notifications/telegram.service.h"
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

    QCoro::Task<> _load();
    QCoro::Task<> _connect();
    void _startPolling();
    QCoro::Task<> _pollStatus();
    QCoro::Task<> _unlink();

    TelegramService _service;
    std::optional<TelegramLinkStatus> _status;
    std::optional<TelegramLinkRequest> _pending;
    bool _loading = true;
    bool _connecting = false;
    bool _unlinking = false;
    std::optional<QString> _error;
    Poller *_poller;
};

// Opens the Telegram dialog over `context`; completes when it closes.
QCoro::Task<> showTelegramDialog(QWidget *context);

} // namespace talvix
