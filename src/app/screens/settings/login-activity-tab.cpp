#include "login-activity-tab.h"

#include <QDebug>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/short-date-time.h"
#include "services/account/user.service.h"
#include "services/shared-texts.h"
#include "widgets/app-colors.h"
#include "widgets/clear-layout.h"
#include "widgets/icon-button.h"
#include "widgets/load-state-view.h"
#include "widgets/pill.h"
#include "widgets/surface-card.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// The state views keep 28 px above their content; the spinner stands 120 px below the top, an error or the
// empty text 80 px.
constexpr int kSpinnerTop = 92;
constexpr int kMessageTop = 52;
} // namespace

LoginActivityTab::LoginActivityTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginActivityTab"));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 0);
    _count = new TextView({}, TextView::font(13), [](const AppColors &c) { return c.text(0.5); });
    _count->setObjectName(QStringLiteral("loginLogsCount"));
    header->addWidget(_count, 1);
    auto *refresh = new IconButton(QStringLiteral("refresh"), 20, QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("loginLogsRefreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { detach(_loadLogs()); });
    header->addWidget(refresh);
    column->addLayout(header);
    column->addSpacing(10);
    _cards = new QVBoxLayout;
    _cards->setSpacing(10);
    column->addLayout(_cards);
    column->addSpacing(14);
    _loadMore =
        new TextButton(QStringLiteral("Load more"), QStringLiteral("expand_more"), TextButton::Style::plain);
    _loadMore->setObjectName(QStringLiteral("loadMoreButton"));
    connect(_loadMore, &QAbstractButton::clicked, this, [this] { detach(_loadMoreLogs()); });
    column->addWidget(_loadMore, 0, Qt::AlignHCenter);

    _states = new LoadStateView(list);
    connect(_states, &LoadStateView::retry, this, [this] { detach(_loadLogs()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_states);
    layout->addStretch(1);
    _buildActivityTab();
}

QString LoginActivityTab::_formatTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    return time ? shortDateTime(*time, now) : QStringLiteral("—");
}

QString LoginActivityTab::_countText(int total)
{
    return QString::number(total) + (total == 1 ? QStringLiteral(" sign-in") : QStringLiteral(" sign-ins")) +
           QStringLiteral(" recorded");
}

QCoro::Task<> LoginActivityTab::_loadLogs()
{
    QPointer self(this);
    const NewestLoad::Ticket ticket = _loads.start();
    _loading = true;
    _loadingMore = false; // a further page of the old list is dropped when it comes
    _error.reset();
    _buildActivityTab();
    try {
        UserService users;
        std::optional<LoginLogPage> page = co_await users.fetchLoginLogs(1);
        if (!self || !_loads.isNewest(ticket))
            co_return;
        if (page) {
            _logs = std::move(page->data);
            _page = page->page;
            _pages = page->pages;
            _total = page->total;
        } else {
            _error = QStringLiteral("Could not load your login history.");
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Login logs error:" << e.what();
        if (!self || !_loads.isNewest(ticket))
            co_return;
        _error = kConnectionErrorText;
    }
    _loading = false;
    _loaded = true;
    _buildActivityTab();
}

QCoro::Task<> LoginActivityTab::_loadMoreLogs()
{
    if (_loading || _loadingMore || _page >= _pages)
        co_return;
    QPointer self(this);
    const NewestLoad::Ticket ticket = _loads.start();
    const int next = _page + 1;
    _loadingMore = true;
    _refreshFooter();
    std::optional<LoginLogPage> page;
    try {
        UserService users;
        page = co_await users.fetchLoginLogs(next);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Login logs load-more error:" << e.what();
    }
    if (!self || !_loads.isNewest(ticket))
        co_return; // closed, or the list was loaded anew meanwhile
    _loadingMore = false;
    if (page) {
        const qsizetype from = _logs.size();
        _logs.append(page->data);
        _page = page->page;
        _pages = page->pages;
        _total = page->total;
        _count->setText(_countText(_total));
        _appendCards(from);
    }
    _refreshFooter();
}

void LoginActivityTab::_buildActivityTab()
{
    if (_loading || (!_loaded && !_error)) {
        _states->setContentsMargins(0, kSpinnerTop, 0, 0);
        _states->showLoading();
    } else if (_error) {
        _states->setContentsMargins(0, kMessageTop, 0, 0);
        _states->showError(*_error);
    } else if (_logs.isEmpty()) {
        _states->setContentsMargins(0, kMessageTop, 0, 0);
        _states->showEmpty(QStringLiteral("history"), QStringLiteral("No login activity yet"));
    } else {
        _states->setContentsMargins(0, 0, 0, 0);
        _count->setText(_countText(_total));
        clearLayout(_cards);
        _appendCards(0);
        _refreshFooter();
        _states->showContent();
    }
}

void LoginActivityTab::_appendCards(qsizetype from)
{
    for (qsizetype i = from; i < _logs.size(); ++i)
        _cards->addWidget(_logCard(_logs.at(i)));
}

void LoginActivityTab::_refreshFooter()
{
    _loadMore->setVisible(_page < _pages);
    _loadMore->setBusy(_loadingMore, QStringLiteral("Loading…"));
}

QWidget *LoginActivityTab::_logCard(const LoginLog &log)
{
    auto *card = new SurfaceCard;
    card->setObjectName(QStringLiteral("loginLogCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    const QColor colour = log.success ? AppColors::gain() : AppColors::loss();
    auto *status =
        new TintBadge(TintBadge::Glyph::icon, log.success ? QStringLiteral("check") : QStringLiteral("close"),
                      colour, 36, 18);
    status->setCorner(10);
    row->addWidget(status);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setWeight(QFont::DemiBold);
    auto *address = new TextView(log.ipAddress.isEmpty() ? QStringLiteral("Unknown IP") : log.ipAddress, mono,
                                 [](const AppColors &c) { return c.text(); });
    address->setObjectName(QStringLiteral("loginLogAddress"));
    lines->addWidget(address);
    if (!log.userAgent.isEmpty()) {
        auto *agent =
            new TextView(log.userAgent, TextView::font(11), [](const AppColors &c) { return c.text(0.45); });
        agent->setObjectName(QStringLiteral("loginLogAgent"));
        lines->addWidget(agent);
    }
    row->addLayout(lines, 1);

    auto *outcome = new QVBoxLayout;
    outcome->setSpacing(5);
    outcome->addWidget(new Pill(log.success ? QStringLiteral("Success") : QStringLiteral("Failed"), colour,
                                10, QStringLiteral("loginLogStatus")),
                       0, Qt::AlignRight);
    auto *time = new TextView(_formatTime(log.loginAt, QDateTime::currentDateTime()), TextView::font(11),
                              [](const AppColors &c) { return c.text(0.4); });
    time->setObjectName(QStringLiteral("loginLogTime"));
    time->setAlignment(Qt::AlignRight);
    outcome->addWidget(time, 0, Qt::AlignRight);
    row->addLayout(outcome);
    return card;
}

} // namespace talvix
