#include "choice-menu.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/table-delegate.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kRadius = 12;
// Longer than the bridge waits for a screen reader to see a key.
constexpr std::chrono::milliseconds kKeptAfterClosing{1000};
constexpr int kPadding = 6;

// An entry, painted; the menu takes its mouse events and keyboard moves.
class ChoiceEntry : public QWidget
{
public:
    ChoiceEntry(const Choice &choice, QAction *action) : _choice(choice), _action(action)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(choice.subtitle.isEmpty() ? 40 : 48);
        setMinimumWidth(220);
    }

    void setLit(bool lit)
    {
        _lit = lit;
        update();
    }

    QAction *action() const { return _action; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors.text(0.06));
            drawRoundedRectInBands(p, QRectF(rect()).adjusted(0, 1, 0, -1), 8);
        }
        qreal left = 12;
        if (!_choice.icon.isEmpty()) {
            Icon::paint(p, QRectF(left, height() / 2.0 - 9, 18, 18), _choice.icon,
                        _choice.selected ? AppColors::accent() : colors.text(0.45));
            left += 30;
        }
        const QRectF box = QRectF(rect()).adjusted(left, 0, _choice.selected ? -36 : -12, 0);
        const QColor ink = _choice.selected  ? AppColors::accent()
                           : _choice.enabled ? colors.text()
                                             : colors.text(0.55);
        TableDelegate::paintLines(p, box, _choice.title, TextView::font(13, QFont::DemiBold), ink,
                                  _choice.subtitle, TextView::font(11), colors.text(0.4), Qt::AlignLeft);
        if (_choice.selected)
            Icon::paint(p, QRectF(width() - 30, height() / 2.0 - 9, 18, 18), QStringLiteral("check"),
                        AppColors::accent());
    }

private:
    Choice _choice;
    QAction *_action;
    bool _lit = false;
};

// Space chooses a menu's highlighted entry as Return does, whatever the style in force says. A repeat is the
// space bar held down since it opened the menu, and chooses nothing.
class SpaceChooses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat()) {
            QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &returnKey);
        }
        return true;
    }
};
} // namespace

ChoiceMenu::ChoiceMenu(const QList<Choice> &choices, QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("choiceMenu"));
    installEventFilter(new SpaceChooses(this));
    // Gone a while after it closed, not at once: the accessibility bridge keeps the key that closed it
    // (Return) until the screen reader has seen it, then hands it back to the menu, and loses it when the
    // menu is gone by then.
    connect(this, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(kKeptAfterClosing, this, &QObject::deleteLater); });
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    setStyleSheet(QStringLiteral("QMenu { background: transparent; border: none; }"
                                 "QMenu::separator { height: 1px; margin: 4px 8px; background: %1; }")
                      .arg(AppColors::of(parent).text(0.08).name(QColor::HexArgb)));
    connect(this, &QMenu::hovered, this, [this](QAction *hovered) {
        for (QAction *action : actions()) {
            if (auto *entry = qobject_cast<QWidgetAction *>(action))
                static_cast<ChoiceEntry *>(entry->defaultWidget())->setLit(action == hovered);
        }
    });
    setChoices(choices);
}

void ChoiceMenu::setChoices(const QList<Choice> &choices)
{
    if (choices == _choices)
        return;
    _choices = choices;
    // The entries change under the keyboard: the one it is on stays highlighted where it remains.
    const QVariant highlighted = activeAction() ? activeAction()->data() : QVariant();
    clear();
    for (const Choice &choice : choices) {
        auto *action = new QWidgetAction(this);
        action->setText(choice.subtitle.isEmpty() ? choice.title
                                                  : choice.title + QStringLiteral(", ") + choice.subtitle);
        action->setCheckable(choice.enabled);
        action->setChecked(choice.selected);
        action->setEnabled(choice.enabled);
        action->setDefaultWidget(new ChoiceEntry(choice, action));
        action->setData(choice.value);
        addAction(action);
        if (highlighted.isValid() && choice.value == highlighted)
            setActiveAction(action);
        connect(action, &QAction::triggered, this, [this, value = choice.value] {
            // An entry pressed by a screen reader leaves the menu open; a click has closed it already.
            if (isVisible())
                close();
            emit chosen(value);
        });
        if (choice.dividerAfter)
            addSeparator();
    }
}

ChoiceMenu *ChoiceMenu::open(QWidget *anchor, const QList<Choice> &choices)
{
    auto *menu = new ChoiceMenu(choices, anchor);
    menu->setMinimumWidth(anchor->width() + 2 * kPadding);
    menu->popup(anchor->mapToGlobal(QPoint(-kPadding, anchor->height())));
    return menu;
}

void ChoiceMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    QAction *start = nullptr;
    for (QAction *action : actions()) {
        if (!start && !action->isSeparator())
            start = action;
        if (action->isChecked())
            start = action;
    }
    // Once the menu is on screen: a menu that is not shown yet takes no entry.
    QTimer::singleShot(0, this, [this, start = QPointer<QAction>(start)] {
        if (start && isVisible() && !activeAction())
            setActiveAction(start);
    });
}

void ChoiceMenu::paintEvent(QPaintEvent *event)
{
    {
        const AppColors colors = AppColors::of(parentWidget());
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.surface(), colors.text(0.1), kRadius);
    }
    QMenu::paintEvent(event);
}

} // namespace talvix
