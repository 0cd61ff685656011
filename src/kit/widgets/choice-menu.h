#pragma once

#include <QList>
#include <QMenu>
#include <QString>
#include <QVariant>

namespace talvix {

// One entry of a ChoiceMenu.
struct Choice
{
    QString title;
    QString subtitle{};
    QVariant value{};
    bool selected = false;
    bool dividerAfter = false;
    // A Material icon before the title: in the accent while selected, dimmed otherwise.
    QString icon{};
    // A line that only tells something (the list may be out of date): dimmed, and not chosen.
    bool enabled = true;

    bool operator==(const Choice &) const = default;
};

// A pop-up list of choices, each an optional icon and a title with an optional subtitle; the selected one is
// in the accent colour with a check mark. Screen readers read each entry as a menu item: its title and
// subtitle, whether it is the selected one, and a press action; they find an open menu under the button that
// opened it (its parent, with the menu-button role of setAccessibleRole). It opens on the selected entry
// (else the first), so the keyboard starts there and screen readers say where it is.
class ChoiceMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ChoiceMenu(const QList<Choice> &choices, QWidget *parent = nullptr);

    // The entries change while the menu may be open (a list loaded again); the same ones change nothing.
    void setChoices(const QList<Choice> &choices);

    // Opens under `anchor`, as wide as it at least; the menu deletes itself once closed.
    static ChoiceMenu *open(QWidget *anchor, const QList<Choice> &choices);

signals:
    void chosen(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<Choice> _choices;
};

} // namespace talvix
