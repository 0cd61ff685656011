/*
 * Builds the idea board and keeps its list, chips and cards in step with the hub service. A chip,
 * Enter in the search field or a finished composer starts the board's load; _fetchBoard asks with
 * the choices in force, and the answer lands in _ideas, from which _showIdeas makes new cards.
 * Votes and deletes change _ideas without loading the board again. The screen may be destroyed
 * while a coroutine waits, so the ones here hold a QPointer and test it before they touch a
 * member.
 */
#include "hub-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/age-text.h"
#include "core/detach.h"
#include "screens/community/trader-profile-link.h"
#include "screens/hub/idea-card.h"
#include "screens/hub/idea-composer-dialog.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/centred-column.h"
#include "widgets/filter-chip.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/load-state-view.h"
#include "widgets/scroll-column.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kMaxWidth = 1280;
constexpr int kMargin = 20;
constexpr int kDockRoom = 110;

// The thin upright line between the scope chips and the sort chips.
class ChipDivider : public QWidget
{
public:
    // The line stands at x 8 and is 1 px wide, so a width of 17 leaves 8 px free on each side.
    ChipDivider() { setFixedSize(17, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(8, 0, 1, height()), AppColors::of(this).text(0.15));
    }
};
} // namespace

// The order matters: _header and _controls make the buttons, chips and search field, then come the
// grid and the view around it, and the load starts last, since _fetchBoard reads the field and a
// result fills the grid.
HubScreen::HubScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hubScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("hubScroll"));
    scroll->centred()->setSideMargin(kMargin);
    scroll->centred()->setBottomGap(kDockRoom);
    QVBoxLayout *column = scroll->column();
    column->setContentsMargins(0, kMargin, 0, 0);
    column->addWidget(_header());
    column->addSpacing(18);
    column->addWidget(_controls());
    column->addSpacing(18);
    _grid = new IdeaGrid;
    _grid->setObjectName(QStringLiteral("ideaGrid"));
    _body = new LoadStateView(_grid);
    _body->setObjectName(QStringLiteral("hubBody"));
    column->addWidget(_body);
    column->addStretch(1);
    layout->addWidget(scroll);
    _body->follow(_board);
    // With the list gone, ideas() gives nothing, and a vote or delete still on its way finds no
    // list to change.
    _board.onFailure([this](const ApiFailure &) { _ideas.reset(); });
    _board.start();
}

QWidget *HubScreen::_header()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(12);
    auto *bulb = new IconView(QStringLiteral("lightbulb"), 30);
    bulb->setColor(AppColors::warning());
    row->addWidget(bulb, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new TextView(QStringLiteral("Idea Hub"), TextView::font(26, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    titles->addWidget(new TextView(
        QStringLiteral("Suggest a feature, report a bug, upvote what matters to you."), TextView::font(14),
        [](const AppColors &c) { return c.text(0.5); }, 2));
    row->addLayout(titles, 1);
    auto *newIdea =
        new TextButton(QStringLiteral("New idea"), QStringLiteral("add"), TextButton::Style::filled);
    newIdea->setObjectName(QStringLiteral("newIdeaButton"));
    connect(newIdea, &QAbstractButton::clicked, this, [this] { detach(_openComposer()); });
    row->addWidget(newIdea, 0, Qt::AlignVCenter);
    return header;
}

QWidget *HubScreen::_controls()
{
    auto *controls = new QWidget;
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // False comes first so that _scopeChips holds all ideas at 0 and the user's own at 1, the
    // places _syncChips relies on.
    for (const bool mine : {false, true}) {
        auto *chip = new FilterChip(mine ? QStringLiteral("My ideas") : QStringLiteral("All ideas"));
        chip->setObjectName(mine ? QStringLiteral("mineScope") : QStringLiteral("allScope"));
        connect(chip, &QAbstractButton::clicked, this, [this, mine] { _setScope(mine); });
        row->addWidget(chip);
        _scopeChips << chip;
    }
    row->addWidget(new ChipDivider);
    // The order fixes the places here too: top at 0, new at 1. The string itself goes to the
    // service as the sort and begins the object name, as in topSort.
    for (const QString &sort : {QStringLiteral("top"), QStringLiteral("new")}) {
        auto *chip =
            new FilterChip(sort == QLatin1String("top") ? QStringLiteral("Top") : QStringLiteral("New"));
        chip->setObjectName(sort + QStringLiteral("Sort"));
        chip->setAccessibleName(sort == QLatin1String("top") ? QStringLiteral("Top ideas first")
                                                             : QStringLiteral("Newest ideas first"));
        connect(chip, &QAbstractButton::clicked, this, [this, sort] { _setSort(sort); });
        row->addWidget(chip);
        _sortChips << chip;
    }
    row->addStretch(1);
    _search = new InputField(QStringLiteral("Search ideas"), QStringLiteral("search"),
                             QStringLiteral("Search ideas…"));
    _search->edit()->setObjectName(QStringLiteral("ideaSearch"));
    _search->setFixedSize(220, 40);
    // Typing alone loads nothing. _fetchBoard reads the field when a load starts, so a click on
    // another chip also takes up text not yet submitted.
    connect(_search, &InputField::submitted, &_board, &LoadSlot::start);
    row->addWidget(_search);
    // Sets the first checks from the defaults, All ideas and Top. Both chip lists must be filled
    // by now, because at() needs the index to exist.
    _syncChips();
    return controls;
}

// A chip shows the choice in force, whatever the click did to it.
void HubScreen::_syncChips()
{
    _scopeChips.at(0)->setChecked(!_mine);
    _scopeChips.at(1)->setChecked(_mine);
    _sortChips.at(0)->setChecked(_sort == QLatin1String("top"));
    _sortChips.at(1)->setChecked(_sort == QLatin1String("new"));
}

// Needs _ideas to hold a list: the load's handler has just set it, and _delete checks it first.
void HubScreen::_showIdeas()
{
    if (_ideas->isEmpty()) {
        _body->showEmpty(QStringLiteral("lightbulb"),
                         _mine ? QStringLiteral("You haven't posted any ideas yet.")
                               : QStringLiteral("No ideas yet — be the first!"));
        return;
    }
    // The coroutines take the idea by value, so it outlives the card it came from, which a reload
    // may replace before the service answers.
    const IdeaCardActions actions{
        [this](const Idea &idea) { detach(_openComposer(idea)); },
        [this](const Idea &idea) { detach(_delete(idea)); },
        [this](const Idea &idea, bool up) { detach(_vote(idea, up)); },
        [this](const QString &username) { openTraderProfile(this, username); },
    };
    QList<IdeaCard *> cards;
    for (const Idea &idea : std::as_const(*_ideas))
        cards << new IdeaCard(idea, actions);
    _grid->setCards(cards);
}

QCoro::Task<ApiResult<IdeaPage>> HubScreen::_fetchBoard()
{
    return _service.list(_sort, _search->text(), _mine);
}

void HubScreen::_setSort(const QString &sort)
{
    // Comes before the early return: a click on the sort already in force loads nothing, yet may
    // have unchecked its chip.
    _syncChips();
    if (sort == _sort)
        return;
    _sort = sort;
    _syncChips();
    _board.start();
}

void HubScreen::_setScope(bool mine)
{
    _syncChips();
    if (mine == _mine)
        return;
    _mine = mine;
    _syncChips();
    _board.start();
}

// Without an idea the composer starts a new one. The board reloads only when the composer reports
// a post or a save; a dismissed dialog leaves it alone.
QCoro::Task<> HubScreen::_openComposer(std::optional<Idea> editing)
{
    QPointer self(this);
    QCoro::Task<bool> composing = showIdeaComposer(this, editing);
    const bool posted = co_await std::move(composing);
    if (self && posted)
        _board.start();
}

// The two votes exclude each other, and a second press takes a vote back. With 5 up and 2 down,
// the down vote being the user's, an up vote gives 6 and 1; pressing up again gives 5 and 1 with
// neither vote set.
Idea HubScreen::toggled(const Idea &idea, bool up)
{
    int upvotes = idea.upvotes;
    int downvotes = idea.downvotes;
    bool hasUpvoted = idea.hasUpvoted;
    bool hasDownvoted = idea.hasDownvoted;
    if (up) {
        upvotes += hasUpvoted ? -1 : 1;
        hasUpvoted = !hasUpvoted;
        if (hasDownvoted)
            --downvotes;
        hasDownvoted = false;
    } else {
        downvotes += hasDownvoted ? -1 : 1;
        hasDownvoted = !hasDownvoted;
        if (hasUpvoted)
            --upvotes;
        hasUpvoted = false;
    }
    return idea.copyWith(upvotes, downvotes, hasUpvoted, hasDownvoted);
}

QCoro::Task<> HubScreen::_vote(Idea idea, bool up)
{
    QPointer self(this);
    // The list's copy is what a refusal must restore. The idea passed in serves when there is no
    // list or the list lacks its id.
    Idea before = idea;
    if (_ideas) {
        for (const Idea &each : std::as_const(*_ideas)) {
            if (each.id == idea.id) {
                before = each;
                break;
            }
        }
    }
    // Numbers the votes on each idea, from 1. After two quick presses the first answer carries 1
    // while the hash holds 2, so it is ignored and the second answer settles the counts.
    const int sequence = ++_voteSequence[idea.id];
    _replace(toggled(before, up));
    const QString id = idea.id;
    QCoro::Task<ApiResult<Idea>> voting = up ? _service.toggleUpvote(id) : _service.toggleDownvote(id);
    const ApiResult<Idea> result = co_await std::move(voting);
    // The pointer is tested first, as _voteSequence is gone with the screen.
    if (!self || _voteSequence.value(id) != sequence)
        co_return; // closed, or a later vote on this idea decides
    if (result) {
        _replace(*result);
        co_return;
    }
    _replace(before);
    AppToast::error(result.failure().text);
}

// List and cards change together: _delete rebuilds the cards from the list, so a vote kept only on
// a card would be lost there.
void HubScreen::_replace(const Idea &idea)
{
    if (_ideas) {
        for (Idea &each : *_ideas) {
            if (each.id == idea.id)
                each = idea;
        }
    }
    for (IdeaCard *card : _grid->cards()) {
        if (card->idea().id == idea.id)
            card->setVotes(idea);
    }
}

// Unlike a vote, a delete shows only after the service has agreed; a refusal leaves the card in
// place and gives the reason in a toast.
QCoro::Task<> HubScreen::_delete(Idea idea)
{
    QPointer self(this);
    const QString id = idea.id;
    QCoro::Task<ApiResult<>> removing = _service.remove(id);
    const ApiResult<> removed = co_await std::move(removing);
    if (!self)
        co_return;
    if (!removed) {
        AppToast::error(removed.failure().text);
        co_return;
    }
    AppToast::success(QStringLiteral("Idea deleted"));
    // A board that is loading again or failed shows that instead.
    if (!_ideas || _board.isLoading())
        co_return;
    // The cards are built anew from what is left, so deleting the last idea brings up the empty
    // view.
    _ideas->removeIf([&id](const Idea &each) { return each.id == id; });
    _showIdeas();
}

// An idea without a creation time gets an empty text.
QString HubScreen::timeAgo(const std::optional<QDateTime> &createdAt, const QDateTime &now)
{
    return createdAt ? ageText(*createdAt, now, QStringLiteral("just now"), 7) : QString();
}

} // namespace talvix
