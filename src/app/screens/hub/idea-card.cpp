/*
 * Draws an idea as a card and lays the cards out in a grid whose column count follows its width. A
 * card keeps its own copy of the idea; its buttons hand that copy to the IdeaCardActions
 * functions, and setVotes refreshes the copy along with the counts, so a click passes the state
 * last shown. The grid takes its cards through setCards and places them in arrange, which a resize
 * also calls but which does its work only when the column count changes.
 */
#include "idea-card.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "screens/hub/hub-screen.h"
#include "screens/hub/screenshot-view.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/painted-button.h"
#include "widgets/pill.h"
#include "widgets/scroll-area.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kGap = 14;

// The switch has no default, so a compiler can warn when a status is added; the return after it
// serves a value outside the enumerators.
QColor statusColour(IdeaStatus status)
{
    switch (status) {
    case IdeaStatus::open:
        return QColor(0xFF9AA0A6);
    case IdeaStatus::planned:
        return AppColors::warning();
    case IdeaStatus::inProgress:
        return AppColors::accent();
    case IdeaStatus::done:
        return AppColors::gain();
    case IdeaStatus::declined:
        return AppColors::loss();
    }
    return AppColors::accent();
}

// The thumb and the count of one kind of vote; in the vote's colour while the vote is the user's.
class VoteButton : public PaintedButton
{
public:
    explicit VoteButton(bool up) : _up(up)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(30);
    }

    // Every card has these buttons: each names its idea.
    void show(int count, bool mine, const QString &idea)
    {
        _count = count;
        _mine = mine;
        // sizeHint measures this text and paintEvent draws it, so it is set before updateGeometry
        // asks for a new width.
        setText(QString::number(count));
        setAccessibleName(QStringLiteral("%1 '%2' (%3)")
                              .arg(_up ? QStringLiteral("Upvote") : QStringLiteral("Downvote"), idea)
                              .arg(count));
        // An empty description clears the one left from a vote since taken back.
        setAccessibleDescription(
            mine ? (_up ? QStringLiteral("You upvoted this idea") : QStringLiteral("You downvoted this idea"))
                 : QString());
        // A count with more digits needs more width, so the layout is told; update is needed as
        // well, because a change of colour alone leaves the size as it was.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // The 48 px are 32 before the text (10 margin, 16 icon, 6 gap) and 16 after it. paintEvent
        // gives the text width() - 40, so at this width it has 8 px to spare and 8 more stay free
        // at the edge. The numbers here and there must change together.
        return {qCeil(QFontMetricsF(TextView::font(13, QFont::DemiBold)).horizontalAdvance(text())) + 48, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const QColor colour = _up ? AppColors::gain() : AppColors::loss();
        const bool lit = underMouse() || hasFocus();
        QPainter p(this);
        // The user's own vote goes before hover and focus: its tinted box looks the same either
        // way.
        if (_mine)
            paintBorderedBox(p, rect(), AppColors::withOpacity(colour, 0.12), colour, 8);
        else
            paintBorderedBox(p, rect(), lit ? colors.text(0.05) : QColor(Qt::transparent),
                             colors.text(lit ? 0.25 : 0.12), 8);
        const QColor ink = _mine ? colour : colors.text(0.55);
        Icon::paint(p, QRectF(10, (height() - 16) / 2.0, 16, 16),
                    _up ? QStringLiteral("thumb_up") : QStringLiteral("thumb_down"), ink);
        p.setFont(TextView::font(13, QFont::DemiBold));
        p.setPen(ink);
        p.drawText(QRectF(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool _up;
    int _count = 0;
    bool _mine = false;
};

// "username · 3h ago", which opens the author's profile; without a username it is plain text.
class AuthorLine : public PaintedButton
{
public:
    // When opens is false the button is disabled, so it emits no click and openAuthor is not
    // called with an empty username.
    AuthorLine(const QString &text, bool opens)
    {
        setText(text);
        setAccessibleName(text);
        setEnabled(opens);
        setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(opens ? Qt::TabFocus : Qt::NoFocus);
        // Ignored keeps a long name from widening the card; paintEvent cuts the text with an
        // ellipsis to the width it gets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(18);
        if (!opens)
            setAccessibleRole(this, QAccessible::StaticText);
        else
            setAccessibleDescription(QStringLiteral("Opens the author's profile"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const bool lit = isEnabled() && (underMouse() || hasFocus());
        QFont font = TextView::font(12);
        font.setUnderline(lit);
        QPainter p(this);
        p.setFont(font);
        p.setPen(lit ? AppColors::accent() : colors.text(0.45));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(text(), Qt::ElideRight, width()));
    }
};

// The status and coin tags, in a row that scrolls sideways when it does not fit.
QWidget *tagRow(const Idea &idea)
{
    auto *tags = new QWidget;
    auto *row = new QHBoxLayout(tags);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Pill(label(idea.status), statusColour(idea.status), 11, QStringLiteral("ideaStatus")));
    // A missing symbol and an empty one both mean no coin tag.
    if (idea.assetSymbol && !idea.assetSymbol->isEmpty())
        row->addWidget(new Pill(*idea.assetSymbol, AppColors::accent(), 11, QStringLiteral("ideaCoin")));
    row->addStretch(1);
    auto *scroll = new ScrollArea;
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(tags);
    tags->setAutoFillBackground(false); // on the card's surface
    // Measured after the tags are in the row, since its sizeHint depends on them.
    scroll->setFixedHeight(tags->sizeHint().height());
    return scroll;
}
} // namespace

// The vote buttons have no parent until the layout that holds them joins the column. The click
// handlers copy actions but read _idea when clicked, so they pass what setVotes stored last and
// not the idea given here.
IdeaCard::IdeaCard(const Idea &idea, IdeaCardActions actions, QWidget *parent)
    : QWidget(parent), _idea(idea), _up(new VoteButton(true)), _down(new VoteButton(false))
{
    setObjectName(QStringLiteral("ideaCard"));
    // The grid alone decides the width, so a long text cannot make one column wider than the
    // others.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(2);
    auto *title = new TextView(
        idea.title, TextView::font(15, QFont::Bold), [](const AppColors &c) { return c.text(); }, 2);
    title->setObjectName(QStringLiteral("ideaTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    heading->addWidget(title, 1, Qt::AlignTop);
    if (idea.isMine) {
        auto *edit = new IconButton(QStringLiteral("edit"), 17, QStringLiteral("Edit idea"));
        edit->setAccessibleName(QStringLiteral("Edit idea '%1'").arg(idea.title));
        edit->setObjectName(QStringLiteral("editIdeaButton"));
        connect(edit, &QAbstractButton::clicked, this, [this, actions] { actions.edit(_idea); });
        heading->addWidget(edit, 0, Qt::AlignTop);
        auto *remove = new IconButton(QStringLiteral("delete_outline"), 17, QStringLiteral("Delete idea"));
        remove->setAccessibleName(QStringLiteral("Delete idea '%1'").arg(idea.title));
        remove->setObjectName(QStringLiteral("deleteIdeaButton"));
        remove->setColourRole([](const AppColors &) { return AppColors::loss(); });
        connect(remove, &QAbstractButton::clicked, this, [this, actions] { actions.remove(_idea); });
        heading->addWidget(remove, 0, Qt::AlignTop);
    }
    column->addLayout(heading);

    auto *description = new TextView(
        idea.description, TextView::font(13), [](const AppColors &c) { return c.text(0.65); }, 3);
    description->setObjectName(QStringLiteral("ideaDescription"));
    column->addWidget(description);

    if (const std::optional<QUrl> image = idea.imageUrl()) {
        auto *screenshot = new ScreenshotView(10);
        screenshot->setObjectName(QStringLiteral("ideaScreenshot"));
        screenshot->setFixedHeight(170);
        screenshot->setSource(*image);
        column->addWidget(screenshot);
    }
    column->addWidget(tagRow(idea));
    // Cards in a row share the height of the tallest. The stretch takes up the spare height, so
    // the author lines and votes stand at the bottom.
    column->addStretch(1);

    // The name anon is for show only: whether the line opens a profile depends on the idea's own
    // username.
    const QString author = idea.username.isEmpty() ? QStringLiteral("anon") : idea.username;
    auto *authorLine = new AuthorLine(author + QStringLiteral(" · ") + HubScreen::timeAgo(idea.createdAt),
                                      !idea.username.isEmpty());
    authorLine->setObjectName(QStringLiteral("ideaAuthor"));
    connect(authorLine, &QAbstractButton::clicked, this,
            [this, actions] { actions.openAuthor(_idea.username); });
    column->addWidget(authorLine);

    auto *votes = new QHBoxLayout;
    votes->setSpacing(8);
    _up->setObjectName(QStringLiteral("upvoteButton"));
    _down->setObjectName(QStringLiteral("downvoteButton"));
    connect(_up, &QAbstractButton::clicked, this, [this, actions] { actions.vote(_idea, true); });
    connect(_down, &QAbstractButton::clicked, this, [this, actions] { actions.vote(_idea, false); });
    votes->addWidget(_up);
    votes->addWidget(_down);
    votes->addStretch(1);
    column->addLayout(votes);
    setVotes(idea);
}

// Stores the whole idea but redraws only the votes. A changed title, description, status or
// screenshot needs a new card, which the board makes after a reload.
void IdeaCard::setVotes(const Idea &idea)
{
    _idea = idea;
    // The header holds the buttons as QAbstractButton, since VoteButton is known in this file
    // alone; the cast holds because the constructor makes both as VoteButton.
    static_cast<VoteButton *>(_up)->show(idea.upvotes, idea.hasUpvoted, idea.title);
    static_cast<VoteButton *>(_down)->show(idea.downvotes, idea.hasDownvoted, idea.title);
}

void IdeaCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

IdeaGrid::IdeaGrid(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap);
}

// A limit belongs to the wider layout: 720 gives 3 columns, 719 gives 2. The result is at least 1,
// which arrange needs for its divisions, and at most 4.
int IdeaGrid::columnsFor(int width)
{
    if (width >= 1000)
        return 4;
    if (width >= 720)
        return 3;
    if (width >= 460)
        return 2;
    return 1;
}

// The new list must not hold a card already in the grid, because each of those is scheduled for
// deletion.
void IdeaGrid::setCards(const QList<IdeaCard *> &cards)
{
    for (IdeaCard *old : std::as_const(_cards)) {
        // Later: the card may hold the button whose click is being handled.
        old->hide();
        // Without a parent the old card leaves the grid and its layout at once, though it lives
        // until the event loop deletes it.
        old->setParent(nullptr);
        old->deleteLater();
    }
    _cards = cards;
    _columns = 0; // arrange anew
    arrange();
}

void IdeaGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void IdeaGrid::arrange()
{
    const int columns = columnsFor(width());
    // setCards sets _columns to 0, which columnsFor cannot give, so new cards pass this test at
    // any width.
    if (columns == _columns)
        return;
    _columns = columns;
    auto *grid = static_cast<QGridLayout *>(layout());
    // takeAt hands over the layout item, which is deleted here; the card in it lives on as a child
    // of the grid.
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    // All four possible columns are set because QGridLayout keeps the stretch of columns no longer
    // in use. Going from 4 columns to 2, columns 2 and 3 must drop to 0 or they would still take
    // half the width. A higher maximum in columnsFor needs a higher limit here.
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, column < columns ? 1 : 0);
        grid->setColumnMinimumWidth(column, 0);
    }
    qDeleteAll(_fillers);
    _fillers.clear();
    // Fills row by row: with 3 columns the card at index 5 goes to row 1, column 2.
    for (qsizetype i = 0; i < _cards.size(); ++i)
        grid->addWidget(_cards.at(i), int(i / columns), int(i % columns));
    // Empty cells complete the last row, so that its cards keep the column width.
    for (qsizetype i = _cards.size(); i % columns != 0; ++i) {
        // Seven cards in 3 columns leave places 7 and 8 to fill, and the loop ends at 9. Without
        // cards there are no fillers, as 0 % columns is 0.
        auto *filler = new QWidget(this);
        // A filler asks for no room, so the cards alone set the height of the row.
        filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        _fillers << filler;
        grid->addWidget(filler, int(i / columns), int(i % columns));
    }
    // The cards come without a parent and may join a grid already on screen, so each is shown
    // here.
    for (IdeaCard *card : std::as_const(_cards))
        card->show();
}

} // namespace talvix
