/*
 * Shows whether a Telegram chat is linked and lets the user link or unlink it. The state lives in
 * members such as _status, _error, _pending and the two busy flags; each step changes them and
 * then calls _buildBody(), which replaces the whole body to match. _connect() asks for a link,
 * opens it and starts the poller, and _show() stops the poller once a status says the chat is
 * linked. The coroutines check that the dialog still exists after each wait before they use its
 * members.
 */
#include "telegram-dialog.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "platform/platform.h"
#include "platform/url-opener.h"
#include "state/poller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/progress-ring.h"
#include "widgets/snack-bar.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

// Shared by all dialogs and changeable at run time. A dialog reads it when it is constructed, so a
// new value applies to those opened later.
std::chrono::milliseconds TelegramDialog::pollInterval{3000};

namespace {
const QString kLoadFailedText = QStringLiteral("Could not load Telegram status.");
const QString kLinkFailedText = QStringLiteral("Could not start Telegram linking. Please try again.");

// A box tinted with a colour, holding a row of views.
class TintedPanel : public QWidget
{
public:
    explicit TintedPanel(QColor colour) : _colour(std::move(colour))
    {
        _row = new QHBoxLayout(this);
        _row->setContentsMargins(14, 12, 14, 12);
        _row->setSpacing(12);
    }

    QHBoxLayout *row() const { return _row; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::withOpacity(_colour, 0.1),
                         AppColors::withOpacity(_colour, 0.3), 12);
    }

private:
    QColor _colour;
    QHBoxLayout *_row;
};

TextButton *wideButton(const QString &label, const QString &icon, TextButton::Style style,
                       const QColor &colour)
{
    auto *button = new TextButton(label, icon, style);
    button->setColour(colour);
    button->setPixelSize(15);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(46);
    return button;
}

// Hands back two things: the widget as the result, and its layout through the reference, which
// overwrites the null pointer the caller passes in.
QWidget *column(QVBoxLayout *&layout)
{
    auto *body = new QWidget;
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    return body;
}
} // namespace

TelegramDialog::TelegramDialog(QWidget *parent)
    : DialogPanel(420, 0.85, parent), _poller(new Poller(
                                          pollInterval, [this] { return _statusPoll.run(); }, this))
{
    setObjectName(QStringLiteral("telegramDialog"));
    setHeader(_buildHeader());
    // Set before _load() below, so that a failure of the first load already has its handler.
    _statusLoad.onFailure([this](const ApiFailure &) {
        _error = kLoadFailedText; // a status loaded before stays, behind the error
        _buildBody();
    });
    _load();
}

QWidget *TelegramDialog::_buildHeader()
{
    auto *plane = new IconView(QStringLiteral("send"), 22);
    plane->setColor(AppColors::accent());
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("telegramCloseButton"));
    connect(close, &QAbstractButton::clicked, this, &TelegramDialog::_close);
    return dialogHeader(plane, QStringLiteral("Telegram"), close);
}

void TelegramDialog::_buildBody()
{
    // The order decides what wins: a running load hides everything else, and an error hides a
    // status loaded before. The views are built anew each time, so anything that must survive a
    // rebuild has to be kept in a member.
    if (_statusLoad.isLoading()) {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("telegramLoading"));
        body->setMinimumHeight(120);
        auto *layout = new QVBoxLayout(body);
        layout->addWidget(new ProgressRing(32, 3), 0, Qt::AlignCenter);
        setBody(body);
    } else if (_status && !_error) {
        setBody(_status->isLinked() ? _linkedView() : _unlinkedView());
    } else {
        setBody(_errorView());
    }
}

QWidget *TelegramDialog::_linkedView()
{
    QVBoxLayout *layout = nullptr;
    QWidget *body = column(layout);
    body->setObjectName(QStringLiteral("telegramLinked"));
    auto *panel = new TintedPanel(AppColors::gain());
    auto *check = new IconView(QStringLiteral("check_circle"), 22);
    check->setColor(AppColors::gain());
    panel->row()->addWidget(check, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    // An account can be linked without a user name, and then the line says just "Connected".
    const std::optional<QString> &name = _status->telegramUsername;
    TextView *connected = text(name ? QStringLiteral("Connected as @") + *name : QStringLiteral("Connected"),
                               TextView::font(15, QFont::DemiBold), 1.0, 2);
    connected->setObjectName(QStringLiteral("telegramConnected"));
    lines->addWidget(connected);
    lines->addWidget(text(QStringLiteral("Price alerts and notifications are sent to this chat"),
                          TextView::font(13), 0.6, 3));
    panel->row()->addLayout(lines, 1);
    layout->addWidget(panel);
    TextButton *unlink = wideButton(QStringLiteral("Unlink Telegram"), QStringLiteral("link_off"),
                                    TextButton::Style::tinted, AppColors::loss());
    unlink->setObjectName(QStringLiteral("unlinkTelegramButton"));
    // This is a new button after each rebuild, so the busy state comes from the member.
    unlink->setBusy(_unlinking);
    connect(unlink, &QAbstractButton::clicked, this, [this] { detach(_unlink()); });
    layout->addWidget(unlink);
    return body;
}

QWidget *TelegramDialog::_unlinkedView()
{
    QVBoxLayout *layout = nullptr;
    QWidget *body = column(layout);
    body->setObjectName(QStringLiteral("telegramUnlinked"));
    layout->addWidget(text(QStringLiteral("Connect Telegram to get price alerts, position updates, and quick "
                                          "commands like /balance and /price — right from your chat."),
                           TextView::font(14), 0.7, 5));
    // _pending is set from the moment a link has been received until a linked status arrives, and
    // it switches on the waiting panel and the other label.
    if (_pending) {
        auto *panel = new TintedPanel(AppColors::accent());
        panel->setObjectName(QStringLiteral("telegramWaiting"));
        auto *spinner = new ProgressRing(16, 2);
        spinner->setColor(AppColors::accent());
        panel->row()->addWidget(spinner, 0, Qt::AlignVCenter);
        panel->row()->addWidget(
            text(QStringLiteral("Waiting for you to tap Start in Telegram…"), TextView::font(13), 0.8, 2), 1);
        layout->addWidget(panel);
    }
    TextButton *connectButton =
        wideButton(_pending ? QStringLiteral("Reopen Telegram") : QStringLiteral("Connect Telegram"),
                   QStringLiteral("send"), TextButton::Style::filled, AppColors::accent());
    connectButton->setObjectName(QStringLiteral("connectTelegramButton"));
    connectButton->setBusy(_connecting);
    // Both labels run the same _connect(), so "Reopen Telegram" asks for a new link instead of
    // opening the earlier one again.
    connect(connectButton, &QAbstractButton::clicked, this, [this] { detach(_connect()); });
    layout->addWidget(connectButton);
    return body;
}

QWidget *TelegramDialog::_errorView()
{
    QVBoxLayout *layout = nullptr;
    QWidget *body = column(layout);
    body->setObjectName(QStringLiteral("telegramErrorView"));
    layout->setContentsMargins(0, 12, 0, 4);
    // The default text covers the case of neither a status nor an error, which also ends up in
    // this view.
    const QString message = _error.value_or(kLoadFailedText);
    TextView *error = text(message, TextView::font(14), 0.7, 4);
    error->setObjectName(QStringLiteral("telegramError"));
    error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setAccessibleRole(error, QAccessible::AlertMessage);
    layout->addWidget(error);
    auto *retry =
        new TextButton(QStringLiteral("Retry"), QStringLiteral("refresh"), TextButton::Style::plain);
    retry->setObjectName(QStringLiteral("telegramRetry"));
    connect(retry, &QAbstractButton::clicked, this, &TelegramDialog::_load);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    // The message appears without the keyboard moving to it, so it is announced to screen readers.
    AccessibleAlerts::announce(error, message);
    return body;
}

void TelegramDialog::_close()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->popRoute(Navigator::routeOf(this));
}

void TelegramDialog::_load()
{
    // The old error is cleared and the load started before the body is built. _buildBody() then
    // finds the load running and shows the ring; built first, it would show the error view or the
    // old status.
    _error.reset();
    _statusLoad.start();
    _buildBody();
}

void TelegramDialog::_show(const TelegramLinkStatus &status)
{
    _status = status;
    // A status that isn't linked yet leaves _pending and the poller alone, so the dialog goes on
    // waiting for the user to tap Start.
    if (status.isLinked()) {
        _pending.reset();
        _poller->stop();
    }
    _buildBody();
}

QCoro::Task<> TelegramDialog::_connect()
{
    QPointer self(this);
    _connecting = true;
    // An error left from an earlier try would keep the error view up in place of the busy button.
    _error.reset();
    _buildBody();
    const ApiResult<TelegramLinkRequest> request = co_await _service.generateLink();
    if (!self)
        co_return;
    _connecting = false;
    // There is no link either because the request failed or because safeLink() refused its
    // address. Both show the same message, and only the refusal is logged.
    const std::optional<QUrl> link = request ? TelegramService::safeLink(request->deepLink) : std::nullopt;
    if (!link) {
        if (request)
            qWarning().noquote() << "❌ Telegram link refused: not an https or tg address";
        // Setting _error brings up the error view, whose Retry loads the status again; a new link
        // takes another press on the connect button after that.
        _error = kLinkFailedText;
        _buildBody();
        co_return;
    }
    // Set before the link is opened, so the waiting panel is already there when the user comes
    // back from Telegram.
    _pending = *request;
    _buildBody();
    try {
        // Started outside the co_await: GCC 12 mishandles the temporaries of its arguments.
        QCoro::Task<> opening = Platform::urlOpener().open(*link);
        co_await std::move(opening);
    } catch (const std::exception &e) {
        // A failed opening is only logged. Polling starts all the same, and the waiting view still
        // offers to reopen Telegram.
        qWarning().noquote() << "❌ Telegram link open error:" << e.what();
    }
    if (self)
        _startPolling();
}

void TelegramDialog::_startPolling()
{
    // The poller may still be running from an earlier link when the user reopens Telegram, so it
    // is stopped before it starts afresh.
    _poller->stop();
    _poller->start();
}

QCoro::Task<> TelegramDialog::_unlink()
{
    QPointer self(this);
    _unlinking = true;
    _buildBody();
    const ApiResult<> unlinked = co_await _service.unlink();
    if (!self)
        co_return;
    _unlinking = false;
    if (unlinked) {
        // A default status stands for "not linked", so the body changes to the connect view
        // without another request. After a failure _status is untouched and the linked view
        // returns, with the reason in a snack bar if there is a host to show it.
        _status = TelegramLinkStatus();
    } else if (SnackBarHost *snackBars = scaffoldMessengerKey().current()) {
        snackBars->showSnackBar(unlinked.failure().text, AppColors::notice());
    }
    _buildBody();
}

QCoro::Task<> showTelegramDialog(QWidget *context)
{
    // Without a navigator around the context nothing is built, and the call ends quietly.
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // Built outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    auto *route = new DialogRoute(new TelegramDialog);
    co_await navigator->push(route);
}

} // namespace talvix
