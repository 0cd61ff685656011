#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/page-cursor.h"
#include "services/account/user.service.h"
#include "state/load.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class LoadStateView;
class TextView;

// The account's sign-in history, 20 entries a page in the order the service gives them, with "Load more".
// Loaded when first shown and whenever the user asks again; kept while the settings screen lives.
class LoginActivityTab : public QWidget
{
    Q_OBJECT
public:
    explicit LoginActivityTab(QWidget *parent = nullptr);

    // Whether a first page was answered (with the list or a failure).
    bool isLoaded() const { return _firstPage.hasValue() || _firstPage.failure(); }
    bool isLoading() const { return _firstPage.isLoading(); }

    QCoro::Task<> loadLogs() { return _firstPage.run(); }

    // "—" without a time; else as lists show times (`now` is the current local time).
    static QString formatTime(const std::optional<QDateTime> &time, const QDateTime &now);
    // "1 sign-in recorded", "42 sign-ins recorded".
    static QString countText(int total);

private:
    void _showFirstPage(const LoginLogPage &page);
    void _appendLogs(const QList<LoginLog> &logs);
    QWidget *_logCard(const LoginLog &log);

    UserService _users;
    // A first page replaces the list: a further page asked for before it is dropped.
    PageCursor<LoginLog> _pages{[this](int page) { return _users.fetchLoginLogs(page); },
                                [this](const QList<LoginLog> &logs) { _appendLogs(logs); }};
    Load<LoginLogPage> _firstPage{[this] { return _beginFirstPage(); },
                                  [this](const LoginLogPage &page) { _showFirstPage(page); }};
    QCoro::Task<ApiResult<LoginLogPage>> _beginFirstPage();

    LoadStateView *_states;
    TextView *_count;
    QVBoxLayout *_cards;
};

} // namespace talvix
