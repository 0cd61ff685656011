#include "leaderboard-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/number-text.h"
#include "screens/community/trader-profile-link.h"
#include "screens/community/trader-views.h"
#include "state/poller.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/clear-layout.h"
#include "widgets/fade-slide-in.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-header.h"
#include "widgets/painted-button.h"
#include "widgets/range-button.h"
#include "widgets/remote-icon.h"
#include "widgets/scroll-column.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <array>

using namespace std::chrono_literals;

namespace talvix {

std::chrono::milliseconds LeaderboardScreen::refreshInterval = 60s;

namespace {
constexpr int kMaxWidth = 900;
constexpr int kDockRoom = 110;
constexpr int kAvatar = 36;

struct WindowChoice
{
    int days;
    const char *label;
};
constexpr std::array<WindowChoice, 3> kWindows{{{7, "7D"}, {30, "30D"}, {90, "90D"}}};

const QString kEmptyText =
    QStringLiteral("No trading history yet.\nConnect an exchange and the rankings will appear here.");

// The window choices on one rounded track.
class WindowGroup : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::of(this).text(0.05), AppColors::of(this).text(0.06), 11);
    }
};

// One ranked trader; the whole row opens the profile. Ranks 1 to 3 have a border in their medal colour.
class EntryTile : public PaintedButton
{
public:
    explicit EntryTile(std::optional<QColor> medal) : _medal(std::move(medal))
    {
        setObjectName(QStringLiteral("leaderboardRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover); // repaints as the pointer comes and goes
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const QColor border = _medal ? AppColors::withOpacity(*_medal, 0.35) : colors.text(0.06);
        const QColor fill = hasFocus() || underMouse()
                                ? AppColors::blend(colors.surface(), colors.text(), 0.03)
                                : colors.surface();
        QPainter p(this);
        paintBorderedBox(p, rect(), fill, border, 14);
    }

private:
    std::optional<QColor> _medal;
};

TextView *coloured(const QString &content, const QFont &font, const QColor &colour)
{
    return new TextView(content, font, [colour](const AppColors &) { return colour; });
}
} // namespace

LeaderboardScreen::LeaderboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leaderboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTopBar());

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("leaderboardScroll"));
    scroll->centred()->setBottomGap(kDockRoom);
    scroll->column()->setContentsMargins(0, 4, 0, 0);
    auto *list = new QWidget;
    _list = new QVBoxLayout(list);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    _body = new LoadStateView(list);
    _body->setObjectName(QStringLiteral("leaderboardBody"));
    _body->setErrorIcon(QStringLiteral("emoji_events"));
    connect(_body, &LoadStateView::retry, &_board, &LoadSlot::start);
    scroll->column()->addWidget(_body);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    _board.onFailure([this](const ApiFailure &) { _buildBody(); });
    _buildBody();
    _board.start();
    _poller = new Poller(
        refreshInterval, [this] { return load(); }, this);
    _poller->start();
}

QWidget *LeaderboardScreen::_buildTopBar()
{
    _header = new PageHeader(QStringLiteral("Leaderboard"), kMaxWidth);
    _header->setObjectName(QStringLiteral("leaderboardTopBar"));
    _header->subtitle()->setText(QStringLiteral("Top traders by profit & loss"));
    auto *group = new WindowGroup;
    group->setObjectName(QStringLiteral("leaderboardWindows"));
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const WindowChoice &choice : kWindows) {
        const QString key = QString::number(choice.days);
        auto *button = new RangeButton(key, QString::fromLatin1(choice.label),
                                       QStringLiteral("last %1 days").arg(choice.days));
        button->setFixedSize(46, 28);
        button->setChecked(choice.days == _window);
        connect(button, &QAbstractButton::clicked, this, [this, days = choice.days] {
            setWindow(days);
            for (QAbstractButton *each : std::as_const(_windowButtons)) // a click never unchecks the window
                each->setChecked(static_cast<RangeButton *>(each)->key() == QString::number(_window));
        });
        _windowButtons << button;
        row->addWidget(button);
    }
    _header->addControl(group);
    return _header;
}

QCoro::Task<> LeaderboardScreen::load()
{
    return _board.run();
}

void LeaderboardScreen::setWindow(int days)
{
    if (days == _window)
        return;
    _window = days;
    _rows.reset();
    _board.drop(); // an answer for the window left behind
    _entrance = true;
    _buildBody();
    _board.start();
}

void LeaderboardScreen::_showRows(const QList<LeaderboardEntry> &rows)
{
    _rows = rows;
    _buildBody();
}

std::optional<QColor> LeaderboardScreen::medalColour(qint64 rank)
{
    if (rank > 3)
        return std::nullopt;
    if (rank == 1)
        return QColor(0xFFFFC94D);
    if (rank == 2)
        return QColor(0xFFB8C4D0);
    return QColor(0xFFCD8A4E);
}

void LeaderboardScreen::_buildBody()
{
    if (!_rows) {
        if (const std::optional<ApiFailure> &failure = _board.failure())
            _body->showError(failure->text);
        else
            _body->showLoading();
        return;
    }
    if (_rows->isEmpty()) {
        _body->showEmpty(QStringLiteral("emoji_events"), kEmptyText);
        return;
    }
    clearLayout(_list);
    const bool compact = _header->isCompact();
    for (qsizetype i = 0; i < _rows->size(); ++i) {
        QWidget *tile = _entryTile(_rows->at(i), compact);
        if (_entrance)
            tile = new FadeSlideIn(tile, 45ms * std::min<qsizetype>(i, 12), 380ms, 14);
        _list->addWidget(tile);
    }
    _entrance = false;
    _body->showContent();
}

QWidget *LeaderboardScreen::_entryTile(const LeaderboardEntry &entry, bool compact)
{
    const std::optional<QColor> medal = medalColour(entry.rank);
    auto *tile = new EntryTile(medal);
    const QString result = signedDollarText(entry.pnl);
    const QString percent = signedPercent(entry.pnlPercent, entry.pnl);
    const QString days =
        QStringLiteral("%1W · %2L · %3 days").arg(entry.profitDays).arg(entry.lossDays).arg(entry.tradedDays);
    tile->setAccessibleName(entry.username);
    tile->setAccessibleDescription(
        QStringLiteral("Rank %1, %2, %3, %4").arg(entry.rank).arg(result, percent, days));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(compact ? 10 : 14, 12, compact ? 8 : 12, 12);
    row->setSpacing(compact ? 10 : 12);

    auto *rank = new QWidget;
    rank->setFixedWidth(compact ? 48 : 56);
    auto *rankRow = new QHBoxLayout(rank);
    rankRow->setContentsMargins(0, 0, 0, 0);
    rankRow->setSpacing(3);
    const QString rankText = QStringLiteral("#%1").arg(entry.rank);
    if (medal) {
        auto *trophy = new IconView(QStringLiteral("emoji_events"), 16);
        trophy->setColor(*medal);
        rankRow->addWidget(trophy);
        TextView *number = coloured(rankText, TextView::font(14, QFont::Bold), *medal);
        number->setObjectName(QStringLiteral("rankText"));
        rankRow->addWidget(number);
    } else {
        auto *number = new TextView(rankText, TextView::font(14, QFont::DemiBold),
                                    [](const AppColors &c) { return c.text(0.45); });
        number->setObjectName(QStringLiteral("rankText"));
        rankRow->addWidget(number);
    }
    rankRow->addStretch(1);
    row->addWidget(rank);
    row->addWidget(traderAvatar(entry.username, entry.avatar, kAvatar));

    auto *names = new QVBoxLayout;
    names->setSpacing(3);
    auto *name = new TextView(entry.username, TextView::font(15, QFont::DemiBold),
                              [](const AppColors &c) { return c.text(); });
    name->setObjectName(QStringLiteral("traderName"));
    names->addWidget(name);
    auto *counts = new TextView(days, TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
    counts->setObjectName(QStringLiteral("traderDays"));
    names->addWidget(counts);
    row->addLayout(names, 1);

    const QColor colour = entry.pnl >= 0 ? AppColors::gain() : AppColors::loss();
    auto *figures = new QVBoxLayout;
    figures->setSpacing(3);
    TextView *amount = coloured(result, TextView::font(compact ? 14 : 16, QFont::Bold), colour);
    amount->setObjectName(QStringLiteral("traderPnl"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(amount);
    TextView *share =
        coloured(percent, TextView::font(12, QFont::Medium), AppColors::withOpacity(colour, 0.7));
    share->setObjectName(QStringLiteral("traderPnlPercent"));
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(share);
    row->addLayout(figures);

    auto *chevron = new IconView(QStringLiteral("chevron_right"), 20);
    chevron->setColourRole([](const AppColors &c) { return c.text(0.3); });
    row->addWidget(chevron);

    connect(tile, &QAbstractButton::clicked, this,
            [this, username = entry.username] { openTraderProfile(this, username, _window); });
    return tile;
}

void LeaderboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_header->fitWindow(this) && _rows && !_rows->isEmpty())
        _buildBody(); // the result's size follows the compact look
}

} // namespace talvix
