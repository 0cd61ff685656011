#pragma once

#include <QList>
#include <QPointer>

#include "widgets/choice-menu.h"
#include "widgets/painted-button.h"

namespace talvix {

// A bordered button that shows the current choice (an optional accent icon, the text cut with an
// ellipsis, a down arrow) and opens its ChoiceMenu below itself.
class DropDownButton : public PaintedButton
{
    Q_OBJECT
public:
    // Without an icon name the text starts at the edge.
    explicit DropDownButton(const QString &icon = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setIconName(const QString &icon);
    // What the menu offers the next time it opens.
    void setChoices(QList<Choice> choices);
    const QList<Choice> &choices() const { return _choices; }
    // The menu on screen, if any.
    ChoiceMenu *menu() const { return _menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void openMenu();

    QString _icon;
    QList<Choice> _choices;
    QPointer<ChoiceMenu> _menu;
    bool _hovered = false;
};

} // namespace talvix
