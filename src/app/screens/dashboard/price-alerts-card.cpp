/*
 * Lists the user's price alerts and lets them be added and removed. The rows are not updated in
 * place: _build() clears them and chooses what to show from _alerts and the state of _list, and
 * loading, a failed load, a removal and a theme change all lead there. Adding opens a dialog and
 * then loads the whole list again, while removing takes the alert out of _alerts once the service
 * has confirmed it. Both are coroutines that the card may not outlive, so they check a QPointer
 * after each wait before they touch a member.
 */
#include "price-alerts-card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/dashboard/add-alert-dialog.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/card.h"
#include "widgets/clear-layout.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/pill.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// The opacity is captured by value because the colour function is used long after this call
// returns. Without a name the view keeps an empty object name.
TextView *line(const QString &text, const QFont &font, qreal opacity, const QString &name = {})
{
    auto *view = new TextView(text, font, [opacity](const AppColors &c) { return c.text(opacity); });
    if (!name.isEmpty())
        view->setObjectName(name);
    return view;
}

// A row of the list with a thin line below it.
class AlertRow : public QWidget
{
public:
    AlertRow() { setObjectName(QStringLiteral("alertRow")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::of(this).text(0.06));
    }
};
} // namespace

PriceAlertsCard::PriceAlertsCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("priceAlertsCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new TintBadge(TintBadge::Glyph::icon, QStringLiteral("notifications_active"),
                                    AppColors::accent(), 36, 18));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = line(QStringLiteral("Price Alerts"), TextView::font(16, QFont::Bold), 1);
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    titles->addWidget(
        line(QStringLiteral("Get notified when a coin hits your target"), TextView::font(12), 0.45));
    header->addLayout(titles, 1);
    auto *add = new TextButton(QStringLiteral("New"), QStringLiteral("add"), TextButton::Style::filled);
    add->setObjectName(QStringLiteral("newAlertButton"));
    add->setAccessibleName(QStringLiteral("New price alert"));
    add->setPixelSize(13);
    connect(add, &QAbstractButton::clicked, this, [this] { detach(_add()); });
    header->addWidget(add, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _body = new LoadStateView(list);
    _body->setObjectName(QStringLiteral("alertsBody"));
    _body->setSpinnerSize(20);
    _body->setRetriesWhileShown(true);
    connect(_body, &LoadStateView::retry, this, [this] { detach(load()); });
    column->addWidget(_body);
    // A refused or signed-out load empties the list, so _build() ends at the "No alerts yet" text.
    // After other failures the alerts are kept, though _build() may show an error in their place.
    _list.onFailure([this](const ApiFailure &failure) {
        // A refusal shows no alerts; only a call without a usable reply says why.
        if (failure.kind == ApiFailureKind::refused || failure.kind == ApiFailureKind::signedOut)
            _alerts.clear();
        _build();
    });

    // The dimmed trend icon of a fired alert takes the text colour of the look.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &PriceAlertsCard::_build);
    _build();
    detach(load());
}

// The load is started before _build() so that isLoading() is already true and the spinner shows at
// once. The task is then handed to the caller, who awaits it as _add() does or detaches it.
QCoro::Task<> PriceAlertsCard::load()
{
    QCoro::Task<> loading = _list.run();
    _build();
    return loading;
}

// Takes the alert by value: by the time the reply comes, a reload may have replaced both the list
// entry and the row whose button was pressed.
QCoro::Task<> PriceAlertsCard::_delete(PriceAlert alert)
{
    QPointer self(this);
    // Lives in the coroutine's frame, and so until the awaited call has finished.
    MarketService markets;
    const ApiResult<> removed = co_await markets.deleteAlert(alert.id);
    // The card may have been destroyed during the call; then neither the list nor a toast is
    // touched.
    if (!self)
        co_return;
    if (!removed) {
        AppToast::error(QStringLiteral("Could not remove the alert"));
        co_return;
    }
    // Looks for the id and not a position, since the list may have changed during the wait. If a
    // reload has already dropped the alert, nothing is removed.
    _alerts.removeIf([&alert](const PriceAlert &candidate) { return candidate.id == alert.id; });
    _build();
    AppToast::success(QStringLiteral("Alert removed"));
}

QCoro::Task<> PriceAlertsCard::_add()
{
    QPointer self(this);
    // The ids known before the dialog opens, so that the new alert can be told apart after the
    // reload.
    QSet<QString> before;
    for (const PriceAlert &alert : std::as_const(_alerts))
        before << alert.id;
    QCoro::Task<bool> adding = showAddAlertDialog(this);
    const bool created = co_await std::move(adding);
    if (!self || !created)
        co_return;
    // Awaited, because the rows searched below have to be those made from the new list.
    co_await load();
    if (!self)
        co_return;
    // The new alert is read out, from its row.
    for (QWidget *row : findChildren<QWidget *>(QStringLiteral("alertRow"))) {
        // _row() stored the id on the row. With a and b known before and rows a, b and c now, only
        // c is announced. isVisibleTo(this) asks whether the row is hidden within the card,
        // whatever the state of the window around it.
        const QString id = row->property("alertId").toString();
        if (!before.contains(id) && row->isVisibleTo(this))
            AccessibleAlerts::say(row, QStringLiteral("Alert created: ") + row->accessibleName());
    }
}

// The first text that applies wins: the price it fired at, the user's note, "Watching…" when the
// price at creation is unknown, and otherwise that price. An inactive alert without a fired price
// falls through to the later cases.
QString PriceAlertsCard::subtitle(const PriceAlert &alert)
{
    if (!alert.active && alert.triggeredPrice)
        return QStringLiteral("Fired at $") + roundedPriceText(*alert.triggeredPrice);
    if (alert.note && !alert.note->isEmpty())
        return *alert.note;
    if (!alert.priceAtCreation)
        return QStringLiteral("Watching…");
    return QStringLiteral("Set when price was $") + roundedPriceText(*alert.priceAtCreation);
}

// The row has no parent yet; it gets one when _build() adds it to _rows. Direction and price are
// worked out once, so the visible text, the row's accessible name and the remove button's name
// agree.
QWidget *PriceAlertsCard::_row(const PriceAlert &alert)
{
    auto *row = new AlertRow;
    row->setProperty("alertId", alert.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);

    auto *trend =
        new IconView(alert.isAbove() ? QStringLiteral("trending_up") : QStringLiteral("trending_down"), 20);
    // Inactive is tested first, so a fired "above" alert is dimmed and not shown in the gain
    // colour.
    const QColor colour = !alert.active     ? AppColors::of(this).text(0.3)
                          : alert.isAbove() ? AppColors::gain()
                                            : AppColors::loss();
    trend->setColor(colour);
    layout->addWidget(trend);

    const QString direction = alert.isAbove() ? QStringLiteral("above") : QStringLiteral("below");
    const QString price = withDollarSign(roundedPriceText(alert.targetPrice));
    // _add() reads this name aloud for a new alert, so it has to make sense by itself: symbol,
    // direction, price.
    row->setAccessibleName(alert.symbol + QLatin1Char(' ') + direction + QLatin1Char(' ') + price);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(5);
    first->addWidget(
        line(alert.symbol, TextView::font(14, QFont::DemiBold), 1, QStringLiteral("alertSymbol")));
    first->addWidget(line(direction, TextView::font(13), 0.5, QStringLiteral("alertDirection")));
    first->addWidget(line(price, TextView::font(14, QFont::DemiBold), 1, QStringLiteral("alertPrice")));
    first->addStretch(1);
    texts->addLayout(first);
    texts->addWidget(line(subtitle(alert), TextView::font(12), 0.45, QStringLiteral("alertSubtitle")));
    layout->addLayout(texts, 1);

    if (!alert.active)
        layout->addWidget(
            new Pill(QStringLiteral("Triggered"), AppColors::accent(), 11, QStringLiteral("alertTriggered")),
            0, Qt::AlignVCenter);
    auto *remove =
        new IconButton(QStringLiteral("close"), 16,
                       QStringLiteral("Remove the %1 %2 %3 alert").arg(alert.symbol, direction, price));
    remove->setObjectName(QStringLiteral("removeAlert"));
    remove->setColourRole([](const AppColors &c) { return c.text(0.4); });
    // The handler keeps its own copy of the alert, so the button does not depend on _alerts
    // staying unchanged.
    connect(remove, &QAbstractButton::clicked, this, [this, alert] { detach(_delete(alert)); });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

void PriceAlertsCard::_build()
{
    // Cleared before the state is chosen, so that no old rows remain behind a spinner, an error or
    // the empty text.
    clearLayout(_rows);
    const std::optional<ApiFailure> &failure = _list.failure();
    // Loading comes before everything else, so a reload shows the spinner even when alerts are
    // held.
    if (_list.isLoading()) {
        _body->showLoading();
    } else if (failure &&
               (failure->kind == ApiFailureKind::noReply || failure->kind == ApiFailureKind::wrongShape)) {
        // Reached for these two kinds only. After another kind of failure the alerts held decide,
        // and for refused and signed out the failure handler has already emptied them.
        _body->showError(failure->text);
    } else if (_alerts.isEmpty()) {
        _body->showEmpty(QStringLiteral("notifications_none"),
                         QStringLiteral("No alerts yet.\nTap “New” to watch a price."));
    } else {
        for (const PriceAlert &alert : std::as_const(_alerts))
            _rows->addWidget(_row(alert));
        _body->showContent();
    }
}

void PriceAlertsCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
