/*
 * Two form dialogs for exchange accounts: one sends a new connection to the service, the other
 * removes saved ones. In the connect dialog the catalog load builds the chips and picks a first
 * choice, and _refresh derives what is visible, checked and enabled from the load, _catalog and
 * _chosen. A submission checks the fields, then gives the form both the request and a way to look
 * the connection up among the user's own if the reply is lost. The manage dialog works on its own
 * copy of the list, redraws its rows from it after a removal, and tells its opener through a
 * shared flag.
 */
#include "exchange-connect-dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/choice-chip.h"
#include "widgets/clear-layout.h"
#include "widgets/dialog-helpers.h"
#include "widgets/flow-layout.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/primary-button.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// What an exchange key is: never predicted, remembered or capitalised by an input method.
constexpr Qt::InputMethodHints kKeyHints =
    Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

// The dialog is the context object of the connection, so Qt drops the callback together with the
// dialog that it captures.
IconButton *closeMark(QWidget *dialog, std::function<void()> close)
{
    auto *button = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    button->setObjectName(QStringLiteral("dialogClose"));
    QObject::connect(button, &QAbstractButton::clicked, dialog, std::move(close));
    return button;
}

// A `result` of nullopt takes the dialog's route off without an answer. Outside a navigator this
// does nothing.
void popWith(QWidget *dialog, std::optional<QVariant> result)
{
    if (Navigator *navigator = Navigator::of(dialog))
        navigator->popRoute(Navigator::routeOf(dialog), std::move(result));
}

// One saved connection with its remove button.
class ConnectionRow : public QWidget
{
public:
    // The title falls back to the exchange's name, so a connection without a label shows that name
    // on both lines. With the label "Main account" and the hint 4f2a the second line ends in "key
    // •••4f2a".
    ConnectionRow(const ExchangeConnection &connection, ExchangeManageDialog *dialog)
    {
        setObjectName(QStringLiteral("connection-") + connection.id);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 6, 10);
        row->setSpacing(12);
        auto *mark = new IconView(QStringLiteral("account_balance"), 22);
        mark->setColor(AppColors::accent());
        row->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString name = connection.label.isEmpty() ? connection.exchangeName : connection.label;
        auto *title = new TextView(name, TextView::font(14, QFont::DemiBold),
                                   [](const AppColors &c) { return c.text(); });
        title->setObjectName(QStringLiteral("connectionName"));
        texts->addWidget(title);
        auto *detail =
            new TextView(connection.exchangeName + QStringLiteral(" · key •••") + connection.apiKeyHint,
                         TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
        detail->setObjectName(QStringLiteral("connectionDetail"));
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        auto *remove = new IconButton(QStringLiteral("delete_outline"), 20, QStringLiteral("Disconnect"));
        remove->setObjectName(QStringLiteral("disconnectButton"));
        // The buttons of all rows share the name "Disconnect"; the description tells a screen
        // reader which connection this one belongs to.
        remove->setAccessibleDescription(name);
        remove->setColourRole([](const AppColors &) { return AppColors::loss(); });
        // The lambda holds its own copy of the connection and remove() takes it by value, because
        // the answer to another removal may rebuild the rows, and this button with them, while
        // this request is still under way.
        QObject::connect(remove, &QAbstractButton::clicked, dialog,
                         [dialog, connection] { detach(dialog->remove(connection)); });
        row->addWidget(remove);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.text(0.04));
        drawRoundedRectInBands(p, QRectF(rect()), 12);
    }
};

// A connection a send made: new among the user's connections, to `exchange`, under `label`.
Reconcile<Accepted> connectionReconcile(QString exchange, QString label)
{
    // The lambdas in `look` hold copies and make their own service, so looking for the connection
    // needs nothing from the dialog that sent it.
    Reconcile<Accepted> reconcile;
    reconcile.what = QStringLiteral("connection");
    reconcile.look = [exchange, label] {
        const auto match = [exchange,
                            label](const ExchangeConnection &connection) -> std::optional<Accepted> {
            // Exchange and label both have to agree; the keys are not compared. A second
            // connection to the same exchange under the same label would match as well, so only
            // the id below tells the two apart.
            if (connection.exchange != exchange || !keptAsSent(connection.label, label))
                return std::nullopt;
            return Accepted();
        };
        const auto key = [](const ExchangeConnection &connection) { return connection.id; };
        return lookIn<Accepted>(ExchangeService().list(), key, match);
    };
    // Just the two values that the match needs are recorded here, neither the API key nor the
    // secret.
    reconcile.sent = QJsonObject{{QStringLiteral("exchange"), exchange}, {QStringLiteral("label"), label}};
    return reconcile;
}
} // namespace

ExchangeConnectDialog::ExchangeConnectDialog(QWidget *parent) : FormDialog(420, 0.92, parent)
{
    // A connection whose outcome is not known belongs to the user, not to this dialog.
    form().setSubmit(Submit::of(QStringLiteral("connections")));
    setObjectName(QStringLiteral("exchangeConnectDialog"));
    // Closing by the mark gives no answer at all, unlike _connected(), which closes with true.
    setHeader(dialogHeader(nullptr, QStringLiteral("Connect exchange"),
                           closeMark(this, [this] { popWith(this, std::nullopt); })));
    // The body has to exist before the load starts and before the first _refresh(): the load's
    // callbacks and _refresh() use the error banner, the spinner and the chip layout that are made
    // in it.
    setBody(_buildBody());
    // A submission taken up again ends the same way as one made here, through _connected().
    form().resume<Accepted>([this](const Accepted &) { _connected(); });
    _exchanges.onFailure([this](const ApiFailure &failure) {
        form().showError(failure.text);
        _refresh();
    });
    _exchanges.start();
    _refresh();
}

QWidget *ExchangeConnectDialog::_buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *banner = new FormBanner(FormBanner::Kind::error, 16);
    banner->setObjectName(QStringLiteral("connectError"));
    // The one banner serves both sources of errors: a catalog that failed to load and a submission
    // that was refused.
    form().setErrorView(banner);
    column->addWidget(banner);

    column->addWidget(fieldCaption(QStringLiteral("EXCHANGE")));
    column->addSpacing(8);
    // Spinner, note and chips share this place in the column; _refresh() shows exactly one of the
    // three.
    _catalogSpinner = new ProgressRing(20, 2.5);
    column->addWidget(_catalogSpinner);
    _noExchanges = new TextView(
        QStringLiteral("No exchanges are available yet. Ask an administrator to add one."),
        TextView::font(13), [](const AppColors &c) { return c.text(0.55); }, 3);
    _noExchanges->setObjectName(QStringLiteral("noExchanges"));
    column->addWidget(_noExchanges);
    _segments = new QWidget;
    _segmentLayout = new FlowLayout(8, 8, _segments);
    column->addWidget(_segments);
    column->addSpacing(18);

    // Adds one captioned field to the end of the column, so the order of the calls below is the
    // order on screen.
    const auto field = [column](const QString &caption, InputField *input) {
        column->addWidget(fieldCaption(caption));
        column->addSpacing(8);
        input->setDialogLook();
        column->addWidget(input);
        column->addSpacing(16);
    };
    _label = new InputField(QStringLiteral("Label (optional)"), {}, QStringLiteral("Main account"));
    _label->edit()->setObjectName(QStringLiteral("connectLabel"));
    focusWhenShown(_label->edit());
    field(QStringLiteral("LABEL (OPTIONAL)"), _label);
    _apiKey = new InputField(QStringLiteral("API key"), {}, QStringLiteral("API key"));
    _apiKey->edit()->setObjectName(QStringLiteral("connectApiKey"));
    _apiKey->edit()->setInputMethodHints(kKeyHints);
    _apiKey->setSecret(true, QStringLiteral("API key"));
    field(QStringLiteral("API KEY"), _apiKey);
    _apiSecret = new InputField(QStringLiteral("API secret (optional)"), {},
                                QStringLiteral("Leave empty if your exchange has no secret"));
    _apiSecret->edit()->setObjectName(QStringLiteral("connectApiSecret"));
    _apiSecret->edit()->setInputMethodHints(kKeyHints);
    _apiSecret->setSecret(true, QStringLiteral("API secret"));
    // Enter submits whatever the button's state; only a submission under way holds it back.
    connect(_apiSecret, &InputField::submitted, this, [this] { detach(submit()); });
    field(QStringLiteral("API SECRET (OPTIONAL)"), _apiSecret);

    auto *note =
        new NoteBox(QStringLiteral("lock"), AppColors::gain(),
                    QStringLiteral("Keys are stored encrypted on the server. Use a read-only API key — "
                                   "trading permissions are not needed."));
    note->setObjectName(QStringLiteral("keysNote"));
    column->addWidget(note);
    column->addSpacing(20);

    _connect = new PrimaryButton(QStringLiteral("Connect"));
    _connect->setObjectName(QStringLiteral("connectButton"));
    _connect->setFixedHeight(46);
    form().setButton(_connect);
    connect(_connect, &QAbstractButton::clicked, this, [this] { detach(submit()); });
    column->addWidget(_connect);
    return body;
}

void ExchangeConnectDialog::_refresh()
{
    const bool loading = _exchanges.isLoading();
    _catalogSpinner->setVisible(loading);
    // A catalog that never came counts the same as one that came empty.
    const bool none = !loading && (!_catalog || _catalog->isEmpty());
    _noExchanges->setVisible(none);
    _segments->setVisible(!loading && !none);
    for (int i = 0; i < _segmentLayout->count(); ++i) {
        // The cast holds because _showCatalog() puts nothing but ChoiceChips into this layout.
        auto *segment = static_cast<ChoiceChip *>(_segmentLayout->itemAt(i)->widget());
        // Set on each chip at every refresh, so a click on the chip already chosen leaves it
        // checked, and the one chosen before is unchecked.
        segment->setChecked(_chosen && segment->property("slug").toString() == *_chosen);
    }
    // The key is not looked at here: with an empty key the button stays enabled, and submit() says
    // what is missing.
    _connect->setEnabled(!form().isSending() && _chosen.has_value());
    // Comes last, so that the dialog is fitted to the parts just shown and hidden.
    refit();
}

void ExchangeConnectDialog::_showCatalog(const QList<ExchangeInfo> &catalog)
{
    _catalog = catalog;
    // The first exchange is only a default. A choice made earlier survives a catalog that arrives
    // again, and an empty catalog leaves nothing chosen, which keeps the button disabled.
    if (!catalog.isEmpty() && !_chosen)
        _chosen = catalog.first().slug;
    // Without this a second catalog would add its chips after those of the first.
    _segmentLayout->clear();
    for (const ExchangeInfo &info : catalog) {
        auto *segment = new ChoiceChip(info.name);
        segment->setObjectName(QStringLiteral("exchange-") + info.slug);
        // _refresh() finds the chosen chip by this property, not by its name or position.
        segment->setProperty("slug", info.slug);
        // The slug is captured as a copy, since `info` refers to an element of a list that need
        // not outlive this call.
        connect(segment, &QAbstractButton::clicked, this, [this, slug = info.slug] {
            _chosen = slug;
            _refresh();
        });
        _segmentLayout->addWidget(segment);
    }
    _refresh();
}

QCoro::Task<> ExchangeConnectDialog::submit()
{
    // Asked for before anything is read or checked, so a submission that is turned down here
    // leaves the error banner as it is.
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    // Needed although the button is disabled without a choice, because Enter in the secret field
    // comes here too. With both the exchange and the key missing, the message is about the
    // exchange.
    if (!_chosen) {
        form().showError(QStringLiteral("Please select an exchange."));
        co_return;
    }
    // Blanks that come along when a key is pasted are cut off, and a key made only of blanks
    // counts as empty. The secret is trimmed too, but may stay empty.
    const QString apiKey = _apiKey->text().trimmed();
    const QString apiSecret = _apiSecret->text().trimmed();
    if (apiKey.isEmpty()) {
        form().showError(QStringLiteral("Please enter the API key."));
        co_return;
    }
    // Copied once, so that the request and the lookup use the same exchange even if another chip
    // is clicked while the request is under way.
    const QString exchange = *_chosen;
    const QString label = _label->text().trimmed();
    // Takes the trimmed label, the same text that is sent, or a connection made under it might not
    // be recognised.
    const Reconcile<Accepted> reconcile = connectionReconcile(exchange, label);
    const auto created = [this](const Accepted &) { _connected(); };
    QCoro::Task<> connecting =
        form().submit(_service.create(exchange, apiKey, apiSecret, label), reconcile, created);
    co_await std::move(connecting);
}

void ExchangeConnectDialog::_connected()
{
    // Reached from a submission made here and from one resumed by the constructor; closing with
    // true is what tells the opener that a connection was made.
    AppToast::success(QStringLiteral("Exchange connected"));
    closeWith(true);
}

ExchangeManageDialog::ExchangeManageDialog(QList<ExchangeConnection> connections, QWidget *parent)
    : FormDialog(400, 0.92, parent), _connections(std::move(connections))
{
    setObjectName(QStringLiteral("exchangeManageDialog"));
    // The flag is read when the mark is clicked, not now, as removals set it later.
    setHeader(dialogHeader(nullptr, QStringLiteral("Exchange connections"),
                           closeMark(this, [this] { closeWith(*_changed); })));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Stands outside _rows, so that _refresh(), which empties that layout, leaves the message in
    // place.
    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("manageError"));
    form().setErrorView(errorLine);
    column->addWidget(errorLine);
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    column->addLayout(_rows);
    setBody(body);
    _refresh();
}

QCoro::Task<> ExchangeManageDialog::remove(ExchangeConnection connection)
{
    // Not one at a time: each removal applies its own answer when it comes.
    QPointer self(this);
    const QString id = connection.id;
    const ApiResult<> removed = co_await _service.remove(id);
    // The dialog may have been closed during the wait; `self` is then null, and members must no
    // longer be touched.
    if (!self)
        co_return;
    if (removed) {
        AppToast::success(QStringLiteral("Connection removed"));
        // Found by id rather than by position, because other removals may have shortened the list
        // meanwhile. With A and B both under way and B answered first, B goes, and A's answer
        // still finds the right entry.
        _connections.removeIf([&id](const ExchangeConnection &c) { return c.id == id; });
        *_changed = true;
        // Takes away the message of an earlier refusal.
        form().showError(std::nullopt);
        _refresh();
    } else if (!removed.failedWith(ApiFailureKind::noReply)) {
        form().showError(removed.failure().text); // without a reply nothing is known: the row stays, unsaid
    }
}

void ExchangeManageDialog::_refresh()
{
    // The rows are rebuilt from _connections as a whole, so this list alone decides what is shown,
    // including the line for an empty one.
    clearLayout(_rows);
    for (const ExchangeConnection &connection : std::as_const(_connections))
        _rows->addWidget(new ConnectionRow(connection, this));
    if (_connections.isEmpty()) {
        auto *none = new TextView(QStringLiteral("No connections left"), TextView::font(13),
                                  [](const AppColors &c) { return c.text(0.5); });
        none->setObjectName(QStringLiteral("noConnections"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(60);
        _rows->addWidget(none);
    }
    refit();
}

QCoro::Task<bool> showExchangeConnectDialog(QWidget *from)
{
    return askDialog(from, new ExchangeConnectDialog);
}

QCoro::Task<bool> showExchangeManageDialog(QWidget *from, QList<ExchangeConnection> connections)
{
    auto *dialog = new ExchangeManageDialog(std::move(connections));
    // Fetched before the wait, because `dialog` may no longer exist once the answer is here.
    const std::shared_ptr<bool> changed = dialog->changed();
    const std::optional<QVariant> result = co_await openDialog(from, dialog);
    // Dismissed another way after a removal, the list still changed.
    co_return result ? result->toBool() : *changed;
}

} // namespace talvix
