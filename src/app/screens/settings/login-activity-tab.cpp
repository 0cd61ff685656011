/*
 * Lists sign-ins as cards, one page after another. The constructor loads nothing: loadLogs runs
 * _firstPage, which asks through _beginFirstPage and answers in _showFirstPage, where the old
 * cards are replaced. Further pages come from _pages straight to _appendLogs and are added below.
 * _states stands around the list for the spinner, a failure or the empty text, and its top margin
 * is moved at each of these steps.
 */
#include "login-activity-tab.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/short-date-time.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/clear-layout.h"
#include "widgets/icon-button.h"
#include "widgets/load-more-button.h"
#include "widgets/load-state-view.h"
#include "widgets/pill.h"
#include "widgets/surface-card.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// The state views keep 28 px above their content; the spinner stands 120 px below the top, an error or the
// empty text 80 px.
constexpr int kSpinnerTop = 92;
// Each constant is what remains after those 28 px: 120 - 28 = 92 for the spinner and 80 - 28 = 52
// for a message.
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
    // Takes the same path as the first load, so pages added by "Load more" are gone once the
    // answer arrives.
    connect(refresh, &QAbstractButton::clicked, this, [this] { detach(loadLogs()); });
    header->addWidget(refresh);
    column->addLayout(header);
    column->addSpacing(10);
    // The sign-ins are read one after the other, each a stop of Tab.
    auto *cards = new QWidget;
    setAccessibleRole(cards, QAccessible::List);
    cards->setAccessibleName(QStringLiteral("Sign-ins"));
    _cards = new QVBoxLayout(cards);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(10);
    column->addWidget(cards);
    column->addSpacing(14);
    column->addWidget(new LoadMoreButton(&_pages), 0, Qt::AlignHCenter);

    _states = new LoadStateView(list);
    _states->setContentsMargins(0, kSpinnerTop, 0, 0);
    _states->follow(_firstPage);
    // Only the margin is moved here, from the spinner's place, set when the load began, to the
    // message's.
    _firstPage.onFailure([this](const ApiFailure &) { _states->setContentsMargins(0, kMessageTop, 0, 0); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_states);
    // Takes the height left over, so that a short list stays at the top.
    layout->addStretch(1);
}

// The current time is passed in, so the result depends on the arguments alone.
QString LoginActivityTab::formatTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    return time ? shortDateTime(*time, now) : QStringLiteral("—");
}

// Only 1 takes the singular; 0 gives "0 sign-ins recorded".
QString LoginActivityTab::countText(int total)
{
    return QString::number(total) + (total == 1 ? QStringLiteral(" sign-in") : QStringLiteral(" sign-ins")) +
           QStringLiteral(" recorded");
}

QCoro::Task<ApiResult<LoginLogPage>> LoginActivityTab::_beginFirstPage()
{
    // An earlier answer left the margin at 0 or at the message's place, so every first-page load,
    // a refresh included, sets it back for the spinner.
    _states->setContentsMargins(0, kSpinnerTop, 0, 0);
    return _pages.first();
}

void LoginActivityTab::_showFirstPage(const LoginLogPage &page)
{
    // Must come before _appendLogs, which takes the count line's number from _pages.
    _pages.tookFirst(page);
    // Done before the empty check, so old cards go even when the new answer has none.
    clearLayout(_cards);
    if (page.data.isEmpty()) {
        _states->setContentsMargins(0, kMessageTop, 0, 0);
        _states->showEmpty(QStringLiteral("history"), QStringLiteral("No login activity yet"));
        return;
    }
    _states->setContentsMargins(0, 0, 0, 0);
    _appendLogs(page.data);
}

void LoginActivityTab::_appendLogs(const QList<LoginLog> &logs)
{
    // The number is the cursor's total, not that of the cards shown: with 20 cards of 42 it reads
    // "42 sign-ins recorded".
    _count->setText(countText(_pages.total()));
    for (const LoginLog &log : logs) {
        QWidget *card = _logCard(log);
        _cards->addWidget(card);
        card->show(); // at once: in a list already shown, the layout would show it only on the next event
    }
}

QWidget *LoginActivityTab::_logCard(const LoginLog &log)
{
    auto *card = new SurfaceCard;
    card->setObjectName(QStringLiteral("loginLogCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // Shared by the badge and the pill, so both show the same outcome.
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
    // Without an agent the line is left out altogether, and so is its part of the spoken text
    // below.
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
    // Worked out once, so the card shows and speaks the same time; it is not renewed while the
    // card stands.
    const QString when = formatTime(log.loginAt, QDateTime::currentDateTime());
    auto *time = new TextView(when, TextView::font(11), [](const AppColors &c) { return c.text(0.4); });
    time->setObjectName(QStringLiteral("loginLogTime"));
    time->setAlignment(Qt::AlignRight);
    outcome->addWidget(time, 0, Qt::AlignRight);
    row->addLayout(outcome);
    // The card is read as one sentence built from what it shows: a failed sign-in without address,
    // agent or time is spoken as "Failed, Unknown IP, —".
    QStringList said{log.success ? QStringLiteral("Success") : QStringLiteral("Failed"), address->text()};
    if (!log.userAgent.isEmpty())
        said << log.userAgent;
    said << when;
    setReadingStop(card, said.join(QStringLiteral(", ")));
    return card;
}

} // namespace talvix
