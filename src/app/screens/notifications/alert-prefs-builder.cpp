/*
 * Shows a view made from a preferences record and sends edited records to the service one after
 * another. A loaded record arrives through _show() and an edited one through save(); both store it
 * in _prefs and call _rebuild(), which replaces the whole view with a new one from the builder.
 * save() also queues the record, and _sendNext() sends the first in line and is called again from
 * its own success callback until the queue is empty. A refusal empties the queue and loads again.
 * The page class puts one such builder under a title bar, and the free functions make the cards
 * and rows for the views.
 */
#include "alert-prefs-builder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/exchange/exchange.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/centred-column.h"
#include "widgets/form-submit.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/painted-button.h"
#include "widgets/scroll-column.h"
#include "widgets/switch-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
const QString kLoadFailedText = QStringLiteral("Could not load your settings.");
const QString kSaveFailedText = QStringLiteral("Could not save settings");

class StepButton : public PaintedButton
{
public:
    explicit StepButton(const QString &icon) : _icon(icon)
    {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint on enter and leave, which paintEvent() needs because its tint depends
        // on underMouse().
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        // Hover and focus share the stronger tint; the accent border is for focus alone, so a
        // keyboard user can tell them apart.
        const bool lit = underMouse() || hasFocus();
        paintBorderedBox(p, rect(), colors.text(lit ? 0.1 : 0.05),
                         hasFocus() ? AppColors::accent() : colors.text(0.08), 8);
        Icon::paint(p, QRectF(rect()).adjusted(6, 6, -6, -6), _icon, colors.text(0.8));
    }

private:
    QString _icon;
};

// What identifies a control across two builds of the same view: its class and what it is read out as.
struct FocusKey
{
    // A QByteArray and not the raw className() pointer, so the comparison in _rebuild() is by
    // content.
    QByteArray type;
    QString name;
};
} // namespace

AlertPrefsBuilder::AlertPrefsBuilder(Builder builder, QWidget *parent)
    : QWidget(parent), _builder(std::move(builder)), _saves(new FormSubmit(this)),
      _prefsLoad([] { return ExchangeService().alertPrefs(); },
                 [this](const AlertPrefs &prefs) { _show(prefs); })
{
    setObjectName(QStringLiteral("alertPrefsBuilder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This widget stays in the body for good; _rebuild() swaps views inside its layout, _slot.
    auto *content = new QWidget;
    _slot = new QVBoxLayout(content);
    _slot->setContentsMargins(0, 0, 0, 0);
    _body = new LoadStateView(content);
    _body->setObjectName(QStringLiteral("alertPrefsBody"));
    connect(_body, &LoadStateView::retry, this, &AlertPrefsBuilder::load);
    layout->addWidget(_body);
    _prefsLoad.onFailure([this](const ApiFailure &) {
        _prefs.reset();
        _body->showError(kLoadFailedText);
    });
    load();
}

qsizetype AlertPrefsBuilder::pendingSaves() const
{
    // The record being sent has already left the queue, so it is added here: two waiting and one
    // on its way give 3.
    return _queue.size() + (_saves->isSending() ? 1 : 0);
}

void AlertPrefsBuilder::load()
{
    _body->showLoading(); // before the start: an answer given at once replaces it
    _prefsLoad.start();
}

void AlertPrefsBuilder::_show(const AlertPrefs &prefs)
{
    _prefs = prefs;
    _rebuild();
    _body->showContent();
}

// Shows the record before the service has accepted it. While a send is under way the record just
// waits: of three quick edits the first goes out, and each success sends the next.
void AlertPrefsBuilder::save(const AlertPrefs &prefs)
{
    _prefs = prefs;
    _rebuild();
    _queue.append(prefs);
    if (!_saves->isSending())
        _sendNext();
}

void AlertPrefsBuilder::_sendNext()
{
    if (_queue.isEmpty())
        return;
    // Taken out as a copy and captured by value, because the queue can grow or be cleared while
    // the send is under way.
    const AlertPrefs next = _queue.takeFirst();
    const auto send = [next] { return ExchangeService().saveAlertPrefs(next); };
    // The record in the answer is ignored, as the view may already show a later edit.
    const auto sent = [this](const AlertPrefs &) { _sendNext(); };
    const auto refused = [this](const ApiFailure &) {
        // What waits was built on the refused record: the service's own values come back instead.
        _queue.clear();
        AppToast::error(kSaveFailedText);
        load();
    };
    detach(_saves->send(send, sent, refused));
}

void AlertPrefsBuilder::_rebuild()
{
    if (!_prefs)
        return;
    // The control that had the focus gets it back in the new view, so a keyboard stays where it was.
    std::optional<FocusKey> focus;
    // Read before the old view is hidden, because hiding a widget takes the focus away from it.
    QWidget *focused = QApplication::focusWidget();
    if (_view && focused && _view->isAncestorOf(focused))
        focus = FocusKey{focused->metaObject()->className(), focused->accessibleName()};
    if (_view) {
        // Later: the old view may be the one whose control asked for this change.
        _slot->removeWidget(_view);
        // Taking a widget out of a layout does not hide it, and deleteLater() waits for the event
        // loop; without this the old view would stay visible beside the new one.
        _view->hide();
        _view->deleteLater();
    }
    // A control may keep its copy of this function longer than the builder lives; the QPointer
    // then turns the call into nothing.
    const Save save = [self = QPointer(this)](const AlertPrefs &prefs) {
        if (self)
            self->save(prefs);
    };
    // The builder must return a widget, not null, as it is used right away. Adding it to the
    // layout makes it a child of the content widget, which then owns it.
    _view = _builder(*_prefs, save);
    _slot->addWidget(_view);
    _view->show(); // at once, so that it can take the focus
    if (!focus)
        return;
    // The first match gets the focus, so controls of one class in a view need different accessible
    // names. A name that changes with the value is not found again, and the focus is then not
    // restored.
    for (QWidget *candidate : _view->findChildren<QWidget *>()) {
        if (candidate->metaObject()->className() == focus->type &&
            candidate->accessibleName() == focus->name) {
            candidate->setFocus();
            break;
        }
    }
}

AlertPrefsPage::AlertPrefsPage(const QString &title, AlertPrefsBuilder::Builder builder, QWidget *parent)
    : QWidget(parent)
{
    constexpr int kMaxWidth = 640;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The bar has the same maximum width as the column below, and sits outside the scroll area, so
    // it stays in place while the rows scroll.
    auto *bar = new CentredColumn(kMaxWidth);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 18, 0, 14);
    line->setSpacing(12);
    line->addWidget(new PageBackButton);
    auto *heading =
        new TextView(title, TextView::font(20, QFont::Bold), [](const AppColors &c) { return c.text(); });
    heading->setObjectName(QStringLiteral("pageTitle"));
    setAccessibleRole(heading, QAccessible::Heading);
    line->addWidget(heading, 1);
    bar->column()->addWidget(row);
    layout->addWidget(bar);

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->centred()->setBottomGap(32);
    _builder = new AlertPrefsBuilder(std::move(builder));
    scroll->column()->addWidget(_builder);
    // Takes up the spare height, so that short content stays at the top.
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);
}

void AlertPrefsPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::of(this).background());
}

// The layout makes the card the parent of each row, so the card owns them and a row can belong to
// one card. The card itself has no parent until the caller places it.
QWidget *prefCard(const QList<QWidget *> &rows, const QString &icon, const QString &description,
                  const QString &title)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("prefCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *iconView = new IconView(icon, 22);
    iconView->setColor(AppColors::accent());
    head->addWidget(iconView, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *heading =
        new TextView(title, TextView::font(16, QFont::Bold), [](const AppColors &c) { return c.text(); });
    setAccessibleRole(heading, QAccessible::Heading);
    titles->addWidget(heading);
    titles->addWidget(new TextView(
        description, TextView::font(12), [](const AppColors &c) { return c.text(0.5); }, 4));
    head->addLayout(titles, 1);
    column->addLayout(head);
    for (QWidget *row : rows)
        column->addWidget(row);
    return card;
}

QWidget *prefToggle(const QString &title, const QString &subtitle, bool value,
                    std::function<void(bool)> changed)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TextView(title, TextView::font(14, QFont::DemiBold),
                                  [](const AppColors &c) { return c.text(); }));
    texts->addWidget(new TextView(
        subtitle, TextView::font(12), [](const AppColors &c) { return c.text(0.5); }, 3));
    line->addLayout(texts, 1);
    auto *toggle = new SwitchButton(title, row);
    toggle->setAccessibleDescription(subtitle);
    // Set before the signal is connected, so showing the starting value cannot call `changed`,
    // which could otherwise save a record while the view is still being built.
    toggle->setOn(value);
    QObject::connect(toggle, &SwitchButton::switched, row,
                     [changed = std::move(changed)](bool wanted) { changed(wanted); });
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QAbstractButton *prefStepBtn(const QString &icon, const QString &accessibleName,
                             std::function<void()> clicked)
{
    auto *button = new StepButton(icon);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // The callback lives in the connection and goes away with the button. It must hold a function:
    // calling an empty std::function throws.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [clicked = std::move(clicked)] { clicked(); });
    return button;
}

} // namespace talvix
