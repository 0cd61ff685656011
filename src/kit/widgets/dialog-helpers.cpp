/*
 * Supplies the parts that dialogs are put together from and the coroutines that open them. The
 * openers all go through openPrepared, which wraps the panel in a route, lets the caller prepare
 * that route and then awaits its result. "Cancel" closes with false and a dismissal gives no
 * value; both askDialog forms read either as no. The panel is handed over with the call, so a
 * caller must not use or delete it afterwards if opening fails.
 */
#include "dialog-helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "services/shell/theme-controller.h"
#include "state/submit.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// A label that paints a box behind its own text. QLabel draws the text with its palette, so the
// theme's colour has to be written there again whenever the theme or the parent changes.
class AddressBox : public QLabel
{
public:
    explicit AddressBox(const QString &address)
    {
        // Plain text, so that characters that look like markup are shown as they are.
        setTextFormat(Qt::PlainText);
        setText(address);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(TextView::monoFont(13));
        setContentsMargins(12, 10, 12, 10);
        connect(&ThemeController::instance(), &ThemeController::changed, this, &AddressBox::restyle);
        restyle();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const AppColors colors = AppColors::of(this);
        {
            // The inner scope ends this painter before QLabel::paintEvent() opens its own: a
            // widget can have only one active painter at a time. The box has to come first, or it
            // would cover the text.
            QPainter p(this);
            paintBorderedBox(p, rect(), colors.text(0.04), colors.text(0.1), 10);
        }
        QLabel::paintEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The constructor passes no parent, so the colour set there is looked up again once the
        // box is placed in a dialog.
        if (event->type() == QEvent::ParentChange)
            restyle();
    }

private:
    void restyle()
    {
        // Starts from the current palette so that only the text colour changes.
        QPalette shown = palette();
        shown.setColor(QPalette::WindowText, AppColors::of(this).text());
        setPalette(shown);
    }
};
} // namespace

TextView *dialogHeading(const QString &title)
{
    auto *heading =
        new TextView(title, TextView::font(17, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    heading->setObjectName(QStringLiteral("dialogTitle"));
    setAccessibleRole(heading, QAccessible::Heading);
    return heading;
}

QWidget *reviewRow(const QString &caption, const QString &value, const QString &objectName)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(
        new TextView(caption, TextView::font(13), [](const AppColors &c) { return c.text(0.55); }));
    line->addStretch(1);
    auto *shown =
        new TextView(value, TextView::font(14, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    shown->setObjectName(objectName);
    line->addWidget(shown);
    return row;
}

QLabel *addressBox(const QString &address, const QString &objectName)
{
    auto *box = new AddressBox(address);
    box->setObjectName(objectName);
    return box;
}

QHBoxLayout *cancelAndConfirm(QWidget *dialog, PrimaryButton *confirm, const QString &cancelName)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *cancel = new TextButton(QStringLiteral("Cancel"), {}, TextButton::Style::neutral);
    cancel->setObjectName(cancelName);
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cancel->setFixedHeight(46);
    // The navigator is looked up at the click, so the row can be built before the dialog is in a
    // route. With `dialog` as the context, the connection ends when the dialog is deleted.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] {
        if (Navigator *navigator = Navigator::of(dialog))
            navigator->popRoute(Navigator::routeOf(dialog), false);
    });
    confirm->setFixedHeight(46);
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    return row;
}

namespace {
// Opens `panel` as a dialog over `from`, `prepare`d before it is pushed.
QCoro::Task<std::optional<QVariant>> openPrepared(QWidget *from, QWidget *panel,
                                                  std::function<void(DialogRoute *)> prepare)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        // No route will take the panel, so it is deleted here; the caller sees the same empty
        // result as for a dismissed dialog.
        delete panel;
        co_return std::nullopt;
    }
    // Built outside the co_await: GCC 12 mishandles temporaries made there.
    auto *route = new DialogRoute(panel);
    // Runs before the push, so that what it connects is in place before the route can end.
    if (prepare)
        prepare(route);
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result;
}
} // namespace

QCoro::Task<std::optional<QVariant>> openDialog(QWidget *from, QWidget *panel)
{
    return openPrepared(from, panel, {});
}

QCoro::Task<bool> askDialog(QWidget *from, QWidget *panel)
{
    const std::optional<QVariant> result = co_await openDialog(from, panel);
    co_return result && result->toBool();
}

QCoro::Task<bool> askDialog(QWidget *from, QWidget *panel, const SubmitAttempt &attempt)
{
    // The handler keeps its own copy of what ending() gave, not a reference to `attempt`, so it
    // does not depend on how long the caller's object lives.
    const std::function<void(DialogRoute *)> endOnNo = [end = attempt.ending()](DialogRoute *route) {
        QObject::connect(route, &Route::ended, route, [end](const std::optional<QVariant> &result) {
            // A dismissal (no value) and a false both end the attempt; true leaves it going for
            // the send that follows.
            if (!result || !result->toBool())
                end();
        });
    };
    QCoro::Task<std::optional<QVariant>> asking = openPrepared(from, panel, endOnNo);
    const std::optional<QVariant> result = co_await std::move(asking);
    co_return result && result->toBool();
}

} // namespace talvix
