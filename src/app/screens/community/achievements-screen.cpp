/*
 * Shows a list of achievements as a scrolling grid of painted tiles under a title and a count. The
 * constructor builds the page and starts the load, whose progress the state view around the grid
 * follows. _showRecap() then fills the count line and hands the list to the grid. The grid works
 * out its height and its tile positions from the same column rule, AchievementsScreen::columns(),
 * so the room it asks for matches what it lays out.
 */
#include "achievements-screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/scroll-column.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
constexpr int kMaxWidth = 1000;
// The widest a tile may get; one more column is added before a tile would pass it.
constexpr int kMaxTile = 240;
constexpr int kGap = 12;
constexpr qreal kAspect = 1.35; // width over height

// One achievement: its emoji and badge at the top, its title and description at the bottom.
class AchievementTile : public QWidget
{
public:
    explicit AchievementTile(Achievement achievement) : _a(std::move(achievement))
    {
        setObjectName(QStringLiteral("achievementTile"));
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(_a.title +
                          (_a.unlocked ? QStringLiteral(", unlocked") : QStringLiteral(", locked")));
        setAccessibleDescription(description());
    }

    QString description() const
    {
        // Progress is optional. When present it joins the description in one text, used for both
        // the painting and the accessible description.
        return _a.progress ? _a.description + QStringLiteral("  ·  ") + *_a.progress : _a.description;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBorderedBox(p, rect(), colors.surface(),
                         _a.unlocked ? AppColors::withOpacity(AppColors::accent(), 0.5) : colors.text(0.08),
                         16);
        const QRectF inner = QRectF(rect()).adjusted(16, 14, -16, -14);
        // A fifth of the tile's height, capped at 30: a tile 141 px high asks for 28.2, and the
        // cap is reached at 150.
        QFont emoji = TextView::font(std::min(30.0, height() * 0.2));
        p.setFont(emoji);
        // Dims only the emoji of a locked tile; the opacity goes back to 1 before the badge and
        // the texts are drawn.
        p.setOpacity(_a.unlocked ? 1 : 0.35);
        p.setPen(colors.text());
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, _a.emoji);
        p.setOpacity(1);
        const QRectF badge(inner.right() - 22, inner.top(), 22, 22);
        if (_a.unlocked)
            Icon::paint(p, badge, QStringLiteral("verified"), AppColors::accent());
        else
            Icon::paint(p, badge, QStringLiteral("lock_outline"), colors.text(0.3));

        const QFont titleFont = TextView::font(14, QFont::Bold);
        const QFont detailFont = TextView::font(12);
        // With no painter layOut() only measures. The text block hangs from the bottom edge, so
        // its height must be known before the title can be placed. In a tile 141 px high the inner
        // bottom is 127; with 30 px of detail and a 17 px title, the title starts at 127 - 30 - 4
        // - 17 = 76.
        const qreal detailHeight = TextView::layOut(nullptr, {}, inner.width(), description(), detailFont, 2);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal top = inner.bottom() - detailHeight - 4 - titleHeight;
        p.setPen(colors.text());
        p.setFont(titleFont);
        p.drawText(QRectF(inner.left(), top, inner.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(_a.title, Qt::ElideRight, inner.width()));
        p.setPen(colors.text(0.55));
        // Takes the same text, width, font and line limit as the measuring call; if they differed,
        // the text would no longer end at the inner bottom.
        TextView::layOut(&p, QPointF(inner.left(), top + titleHeight + 4), inner.width(), description(),
                         detailFont, 2);
    }

private:
    Achievement _a;
};

// The tiles in as many columns as fit, each 1.35 times as wide as high.
class TileGrid : public QWidget
{
public:
    explicit TileGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The height follows from the width, so a layout has to ask heightForWidth() instead of
        // using one fixed hint.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Replaces all the tiles. Each new one needs show(), because a child added to a visible parent
    // stays hidden. updateGeometry() reports the new height, and arrange() is called directly
    // since no resize event comes when the size stays the same.
    void setAchievements(const QList<Achievement> &achievements)
    {
        qDeleteAll(_tiles);
        _tiles.clear();
        for (const Achievement &a : achievements) {
            auto *tile = new AchievementTile(a);
            tile->setParent(this);
            tile->show();
            _tiles << tile;
        }
        updateGeometry();
        arrange();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columns = AchievementsScreen::columns(width);
        // Division rounded up: 7 tiles in 5 columns give (7 + 4) / 5 = 2 rows. At a width of 1000
        // that makes 2 * 141 + 12 = 294 px. No tiles give 0, where the formula alone would give
        // minus one gap.
        const int rows = int((_tiles.size() + columns - 1) / columns);
        return rows == 0 ? 0 : rows * tileHeight(width) + (rows - 1) * kGap;
    }
    QSize sizeHint() const override { return {kMaxWidth, heightForWidth(kMaxWidth)}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(); }

private:
    // The width left after the gaps, shared equally: at 1000 px five columns give (1000 - 48) / 5
    // = 190.4, and the height is 190.4 / 1.35, rounded to 141.
    static qreal tileWidth(int width)
    {
        const int columns = AchievementsScreen::columns(width);
        return (width - (columns - 1) * kGap) / qreal(columns);
    }
    static int tileHeight(int width) { return qRound(tileWidth(width) / kAspect); }

    void arrange()
    {
        const int columns = AchievementsScreen::columns(width());
        const qreal w = tileWidth(width());
        const int h = tileHeight(width());
        for (qsizetype i = 0; i < _tiles.size(); ++i) {
            const int column = int(i % columns);
            const int row = int(i / columns);
            // The left edge is rounded from the exact width, so rounding errors don't add up along
            // a row: the fifth tile starts at 809.6, rounded to 810, and with 190 px ends at 1000.
            _tiles.at(i)->setGeometry(qRound(column * (w + kGap)), row * (h + kGap), qRound(w), h);
        }
    }

    QList<QWidget *> _tiles;
};
} // namespace

AchievementsScreen::AchievementsScreen(QString connectionId, QString title, QWidget *parent)
    : QWidget(parent), _connectionId(std::move(connectionId))
{
    setObjectName(QStringLiteral("achievementsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new CentredColumn(kMaxWidth);
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 18, 0, 14);
    row->setSpacing(12);
    row->addWidget(new PageBackButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *heading =
        new TextView(title, TextView::font(20, QFont::Bold), [](const AppColors &c) { return c.text(); });
    heading->setObjectName(QStringLiteral("achievementsTitle"));
    setAccessibleRole(heading, QAccessible::Heading);
    titles->addWidget(heading);
    _subtitle = new TextView({}, TextView::font(13), [](const AppColors &c) { return c.text(0.5); });
    _subtitle->setObjectName(QStringLiteral("achievementsCount"));
    // Stays hidden until _showRecap() has a count to show.
    _subtitle->hide();
    titles->addWidget(_subtitle);
    row->addLayout(titles, 1);
    bar->column()->addWidget(header);
    layout->addWidget(bar);

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->centred()->setBottomGap(32);
    _grid = new TileGrid;
    auto *state = new LoadStateView(_grid);
    state->setObjectName(QStringLiteral("achievementsBody"));
    scroll->column()->addWidget(state);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);
    // The view follows the load before it starts, and the grid and subtitle exist by then, so
    // everything is ready for the result.
    state->follow(_history);
    _history.start();
}

void AchievementsScreen::_showRecap(const TradeRecap &recap)
{
    _achievements = recap.achievements();
    _subtitle->setText(
        QStringLiteral("%1 of %2 unlocked").arg(recap.unlockedCount()).arg(_achievements.size()));
    _subtitle->show();
    // The cast holds because the constructor puts a TileGrid into _grid.
    static_cast<TileGrid *>(_grid)->setAchievements(_achievements);
}

int AchievementsScreen::columns(int width)
{
    // The fewest columns that keep a tile within 240 px. Each column brings one gap, hence the
    // added kGap: 996 gives 1008 / 252 = 4 columns of exactly 240, while 1000 already needs 5. The
    // lower limit of 1 keeps the callers from dividing by zero.
    return std::max(1, int(std::ceil((width + kGap) / double(kMaxTile + kGap))));
}

} // namespace talvix
