#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/hub/hub.service.h"
#include "state/load.h"

#include <optional>

namespace talvix {

class FilterChip;
class IdeaGrid;
class InputField;
class LoadStateView;

// The idea hub, tab 4 of the home shell: the feedback board, top or newest first, all ideas or the user's
// own, searched on Enter; votes show at once and are taken back when the service refuses them; the user's
// own ideas can be edited and deleted. It loads when made and then only when the user asks.
class HubScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HubScreen(QWidget *parent = nullptr);

    // The ideas shown; none after a failed load.
    const std::optional<QList<Idea>> &ideas() const { return _ideas; }

    // The age of an idea as its card shows it, at `now`.
    static QString timeAgo(const std::optional<QDateTime> &createdAt,
                           const QDateTime &now = QDateTime::currentDateTime());
    // The idea after the user's up or down vote, as the service is expected to count it.
    static Idea toggled(const Idea &idea, bool up);

private:
    QWidget *_header();
    QWidget *_controls();
    void _syncChips();
    void _showIdeas();

    // The board as the chips and the search field choose it.
    QCoro::Task<ApiResult<IdeaPage>> _fetchBoard();
    void _setSort(const QString &sort);
    void _setScope(bool mine);
    QCoro::Task<> _openComposer(std::optional<Idea> editing = std::nullopt);
    QCoro::Task<> _vote(Idea idea, bool up);
    QCoro::Task<> _delete(Idea idea);
    // Puts `idea` in place of every idea with its id, in the list and on the cards.
    void _replace(const Idea &idea);

    HubService _service;
    std::optional<QList<Idea>> _ideas;
    QString _sort = QStringLiteral("top");
    bool _mine = false;
    QHash<QString, int> _voteSequence;

    QList<FilterChip *> _scopeChips; // all, mine
    QList<FilterChip *> _sortChips;  // top, new
    InputField *_search = nullptr;
    LoadStateView *_body = nullptr;
    IdeaGrid *_grid = nullptr;

    Load<IdeaPage> _board{[this] { return _fetchBoard(); },
                          [this](const IdeaPage &page) {
                              _ideas = page.items;
                              _showIdeas();
                          }};
};

} // namespace talvix
