#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/newest-load.h"
#include "services/account/user-models.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class LoadStateView;
class TextButton;
class TextView;

// The account's sign-in history, 20 entries a page in the order the service gives them, with "Load more".
// Loaded when first shown and whenever the user asks again; kept while the settings screen lives.
class LoginActivityTab : public QWidget
{
    Q_OBJECT
public:
    explicit LoginActivityTab(QWidget *parent = nullptr);

    bool isLoaded() const { return _loaded; }
    bool isLoading() const { return _loading; }

    QCoro::Task<> _loadLogs();
    QCoro::Task<> _loadMoreLogs();

    // "—" without a time; else as lists show times (`now` is the current local time).
    static QString _formatTime(const std::optional<QDateTime> &time, const QDateTime &now);
    // "1 sign-in recorded", "42 sign-ins recorded".
    static QString _countText(int total);

private:
    void _buildActivityTab();
    QWidget *_logCard(const LoginLog &log);
    void _appendCards(qsizetype from);
    void _refreshFooter();

    QList<LoginLog> _logs;
    int _page = 1;
    int _pages = 1;
    int _total = 0;
    bool _loading = false;
    bool _loadingMore = false;
    bool _loaded = false;
    std::optional<QString> _error;
    // A first page replaces the list: a further page asked for before it is dropped.
    NewestLoad _loads;

    LoadStateView *_states;
    TextView *_count;
    QVBoxLayout *_cards;
    TextButton *_loadMore;
};

} // namespace talvix
