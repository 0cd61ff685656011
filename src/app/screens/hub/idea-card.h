#pragma once

#include <QWidget>

#include "services/hub/hub-models.h"

#include <functional>

class QAbstractButton;

namespace talvix {

// What the controls of an idea card ask the board to do.
struct IdeaCardActions
{
    std::function<void(const Idea &)> edit;
    std::function<void(const Idea &)> remove;
    std::function<void(const Idea &, bool up)> vote;
    std::function<void(const QString &username)> openAuthor;
};

// One idea of the board: title (with edit and delete for the user's own), description, screenshot, status and
// coin tags, author and age, and the two vote buttons.
class IdeaCard : public QWidget
{
    Q_OBJECT
public:
    IdeaCard(const Idea &idea, IdeaCardActions actions, QWidget *parent = nullptr);

    const Idea &idea() const { return _idea; }
    // Shows the votes of `idea`, the same idea counted anew.
    void setVotes(const Idea &idea);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Idea _idea;
    QAbstractButton *_up;
    QAbstractButton *_down;
};

// The cards of the board in equal columns: 4 from 1000 px, 3 from 720, 2 from 460, else 1. Each row is as
// tall as its tallest card; the last row keeps the column width.
class IdeaGrid : public QWidget
{
    Q_OBJECT
public:
    explicit IdeaGrid(QWidget *parent = nullptr);

    static int columnsFor(int width);
    // Replaces the cards; the old ones go once the event being handled is over.
    void setCards(const QList<IdeaCard *> &cards);
    const QList<IdeaCard *> &cards() const { return _cards; }
    int columns() const { return _columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QList<IdeaCard *> _cards;
    QList<QWidget *> _fillers;
    int _columns = 0;
};

} // namespace talvix
