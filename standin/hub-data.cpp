/*
 * Fills the feedback board with fixed ideas, keeps its votes and draws the two screenshots that
 * some ideas show. The HubData constructor turns each row of kSeeds into an idea whose age is
 * counted back from the service clock. The images are a separate step: the constructor stores only
 * their file ids, and seedIdeaScreenshots() must put the files under the same ids into the user's
 * file store. Later changes go through find(), whose result toggleVote() can alter in place.
 */
#include "hub-data.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "service-clock.h"
#include "user-data.h"

#include <cmath>

namespace talvix::standin {

namespace {
const QString kDemoAccount = QStringLiteral("u-1001");
const QString kChartShot = QStringLiteral("idea-shot-chart");
const QString kPanelShot = QStringLiteral("idea-shot-panel");

struct Seed
{
    const char *username;
    const char *title;
    const char *description;
    const char *status;
    int upvotes;
    int downvotes;
    const char *asset;
    // Null for an idea without a screenshot, otherwise the address of one of the two file ids
    // above.
    const QString *image;
    int hoursAgo;
    int demoVote; // 1 up, -1 down, 0 none
};

const Seed kSeeds[] = {
    {"quantqueen", "Dark mode for the trade panel",
     "The order book and the trade panel stay bright in the dark look. Please make them follow the theme so "
     "night sessions are easier on the eyes.",
     "in_progress", 48, 2, nullptr, &kPanelShot, 30, 1},
    {"luna_whale", "Price alerts on percentage moves",
     "Let me set an alert for a move of 5 % in an hour instead of a fixed price. Handy for volatile coins.",
     "planned", 41, 3, "SOL", nullptr, 52, 0},
    {"delta_dan", "Funding rate column in positions",
     "Show the current funding rate and the next funding time next to each perpetual position.", "open", 27,
     1, "BTC", &kChartShot, 4, 0},
    {"demo", "Export the PnL calendar",
     "A button on the PnL calendar that exports the month's daily results to a spreadsheet.", "open", 12, 0,
     nullptr, nullptr, 2, 1},
    {"satoshi_fan", "Chart drawings that stay",
     "Trend lines I draw on the chart page are gone when I open it again. Keep them per symbol.", "done", 35,
     4, "ETH", nullptr, 24 * 20, 0},
    {"gridbot_gus", "Grid bot templates",
     "Save a grid bot set-up (range, grids, size) as a template and start it again on another pair.",
     "declined", 9, 14, nullptr, nullptr, 24 * 45, -1},
    {"quantqueen", "Hide small balances",
     "A switch on the wallets screen that hides assets worth less than a dollar.", "done", 22, 1, nullptr,
     nullptr, 24 * 9, 0},
    {"demo", "Ledger address book",
     "Keep the withdrawal addresses I use often with a label, so I don't paste them every time.", "planned",
     18, 2, "USDT", &kChartShot, 24 * 3, 0},
    {"luna_whale", "Weekly recap by e-mail",
     "Send the weekly trading recap by e-mail on Monday mornings, with the best and worst trade.", "open", 6,
     2, nullptr, nullptr, 11, 0},
    {"delta_dan", "Order book depth chart",
     "Draw the cumulative depth of the order book next to the ladder, like most exchanges do.", "open", 15, 0,
     "BNB", nullptr, 24 * 6, 0},
    {"satoshi_fan", "Keyboard shortcuts for buy and sell",
     "B and S to focus the buy and sell forms on the trade panel, Enter to place the order.", "open", 3, 1,
     nullptr, nullptr, 1, 0},
    {"gridbot_gus", "Stop loss by ATR",
     "Offer a stop loss placed at a multiple of the average true range instead of a fixed percentage.",
     "open", 11, 5, "XRP", nullptr, 24 * 2, 0},
};

QString userIdOf(const QString &username)
{
    // The demo user gets the id of the real demo account, so ownership checks by userId recognise
    // its ideas. The others get ids made from their names, such as "t-luna_whale".
    return username == QLatin1String("demo") ? kDemoAccount : QStringLiteral("t-") + username;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes into bytes, so the PNG is encoded in memory without a temporary file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A dark chart with a rising line: a screenshot without text, which a program without fonts can draw.
QImage chartShot()
{
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x161B22));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x21262D), 1));
    for (int y = 60; y < 540; y += 80)
        p.drawLine(0, y, 960, y);
    QPainterPath line;
    for (int x = 0; x <= 960; x += 12) {
        // Image y grows downwards, so subtracting makes the line rise. The trend runs from 420 at
        // x = 0 to 420 - 288 = 132 at x = 960, and the two sine waves shift it by at most 58
        // pixels either way, which keeps it inside the image.
        const double y = 420 - x * 0.3 - 40 * std::sin(x / 55.0) - 18 * std::sin(x / 13.0);
        if (x == 0)
            line.moveTo(x, y);
        else
            line.lineTo(x, y);
    }
    // A copy of the line is closed through the two bottom corners to shade the space below it. It
    // is filled before the line is drawn, so the line stays on top at full strength.
    QPainterPath area = line;
    area.lineTo(960, 540);
    area.lineTo(0, 540);
    QLinearGradient fill(0, 100, 0, 540);
    fill.setColorAt(0, QColor(0, 229, 160, 90));
    fill.setColorAt(1, QColor(0, 229, 160, 0));
    p.fillPath(area, fill);
    p.setPen(QPen(QColor(0x00E5A0), 4));
    p.drawPath(line);
    return image;
}

// A light panel with a ladder of bars, as an order book looks.
QImage panelShot()
{
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF3F5F9));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(40, 40, 420, 460), 18, 18);
    p.drawRoundedRect(QRectF(500, 40, 420, 460), 18, 18);
    // Multiplying by 37 or 53 and taking the remainder gives uneven widths that are the same on
    // each run. For i = 6 the lower bar is 60 + 318 % 300 = 78 wide. The widest is 356, which from
    // x = 70 ends at 426, inside the card's edge at 460.
    for (int i = 0; i < 9; ++i) {
        p.setBrush(QColor(255, 92, 92, 60));
        p.drawRoundedRect(QRectF(70, 70 + i * 22, 60 + (i * 37 % 300), 14), 4, 4);
        p.setBrush(QColor(0, 229, 160, 60));
        p.drawRoundedRect(QRectF(70, 290 + i * 22, 60 + (i * 53 % 300), 14), 4, 4);
    }
    p.setBrush(QColor(0x6C63FF));
    p.drawRoundedRect(QRectF(530, 400, 360, 64), 14, 14);
    p.setBrush(QColor(0xE7EAF0));
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(530, 80 + i * 72, 360, 48), 10, 10);
    return image;
}
} // namespace

HubData::HubData()
{
    // One clock reading serves all rows, so the ages differ by exactly the hours in the table.
    const QDateTime now = ServiceClock::now();
    for (const Seed &seed : kSeeds) {
        DemoBoardIdea idea;
        // The twelve rows become idea-1 to idea-12 in table order, which leaves nextId at 13 for
        // the first posted idea.
        idea.id = QStringLiteral("idea-%1").arg(nextId++);
        idea.username = QString::fromLatin1(seed.username);
        idea.userId = userIdOf(idea.username);
        idea.title = QString::fromUtf8(seed.title);
        idea.description = QString::fromUtf8(seed.description);
        idea.status = QString::fromLatin1(seed.status);
        idea.upvotes = seed.upvotes;
        idea.downvotes = seed.downvotes;
        // The seeded counts already include this vote, so only the set is filled. Withdrawing the
        // vote on the first idea takes it from 48 to 47.
        if (seed.demoVote > 0)
            idea.upvoters.insert(kDemoAccount);
        if (seed.demoVote < 0)
            idea.downvoters.insert(kDemoAccount);
        idea.assetSymbol = seed.asset ? QString::fromLatin1(seed.asset) : QString();
        idea.imageToken = seed.image ? *seed.image : QString();
        // Widened before the multiplication, so the seconds are computed in 64 bits; 24 * 20 hours
        // gives 1,728,000 seconds back.
        idea.createdAt = now.addSecs(-qint64(seed.hoursAgo) * 3600);
        ideas.append(idea);
    }
}

DemoBoardIdea *HubData::find(const QString &id)
{
    // The result points into the list itself, so callers can edit the idea in place. It must not
    // be used after ideas are added or removed.
    for (DemoBoardIdea &idea : ideas) {
        if (idea.id == id)
            return &idea;
    }
    return nullptr;
}

void HubData::toggleVote(DemoBoardIdea &idea, const QString &accountId, bool up)
{
    // Picking sets and counts by reference lets one piece of code serve both directions. A count
    // changes only together with its set, and an account ends up in at most one of the two sets.
    QSet<QString> &mine = up ? idea.upvoters : idea.downvoters;
    QSet<QString> &other = up ? idea.downvoters : idea.upvoters;
    int &mineCount = up ? idea.upvotes : idea.downvotes;
    int &otherCount = up ? idea.downvotes : idea.upvotes;
    // remove() tells whether the vote was there. With 48 up and 2 down, and the account among the
    // upvoters, a downvote gives 47 and 3; a second downvote then gives 47 and 2.
    if (mine.remove(accountId)) {
        --mineCount;
    } else {
        mine.insert(accountId);
        ++mineCount;
    }
    if (other.remove(accountId))
        --otherCount;
}

void seedIdeaScreenshots(UserData &user)
{
    // These keys must stay the ones that kSeeds refers to, or the seeded ideas would name files
    // that do not exist.
    user.files.insert(kChartShot,
                      {QStringLiteral("chart.png"), QStringLiteral("image/png"), png(chartShot())});
    user.files.insert(kPanelShot,
                      {QStringLiteral("panel.png"), QStringLiteral("image/png"), png(panelShot())});
}

} // namespace talvix::standin
