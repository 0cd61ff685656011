/*
 * Builds a yes-or-no question and turns the way it closes into a bool. The buttons pop the
 * dialog's route with true or false, and that value comes back as the result of the push that
 * confirmOn awaits. A close without a value counts as no. confirmAction only finds the navigator
 * for a widget and hands over to confirmOn.
 */
#include "confirm-dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/app-colors.h"
#include "widgets/navigator.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &action,
                             QWidget *parent)
    : DialogPanel(400, 1.0, parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setHeader(dialogHeader(nullptr, title, nullptr, 18, QFont::Bold));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto *message = new TextView(
        text, TextView::font(14), [](const AppColors &c) { return c.text(0.7); }, 6);
    message->setObjectName(QStringLiteral("confirmText"));
    column->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new TextButton(QStringLiteral("Cancel"), {}, TextButton::Style::plain);
    cancel->setColourRole([](const AppColors &c) { return c.text(0.7); });
    cancel->setObjectName(QStringLiteral("confirmCancelButton"));
    buttons->addWidget(cancel);
    auto *act = new TextButton(action, {}, TextButton::Style::plain);
    act->setColour(AppColors::loss());
    act->setObjectName(QStringLiteral("confirmActionButton"));
    buttons->addWidget(act);
    column->addLayout(buttons);
    setBody(body);

    // The navigator and the route are looked up at the click, not here: the panel is not in a
    // route yet while its constructor runs.
    const auto answer = [this](bool yes) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), yes);
    };
    connect(cancel, &QAbstractButton::clicked, this, [answer] { answer(false); });
    connect(act, &QAbstractButton::clicked, this, [answer] { answer(true); });
}

QCoro::Task<bool> confirmAction(QWidget *view, QString title, QString text, QString action)
{
    return confirmOn(Navigator::of(view), std::move(title), std::move(text), std::move(action));
}

QCoro::Task<bool> confirmOn(Navigator *navigator, QString title, QString text, QString action)
{
    // Checked before anything is built, so there is no panel or route to clean up on this way out.
    if (!navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    auto *route = new DialogRoute(new ConfirmDialog(title, text, action));
    const std::optional<QVariant> answer = co_await navigator->push(route);
    // The optional is tested first: a dialog dismissed without a value gives false and toBool() is
    // not reached.
    co_return answer && answer->toBool();
}

} // namespace talvix
