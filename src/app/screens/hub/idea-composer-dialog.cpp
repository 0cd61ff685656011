/*
 * Lets the user write or edit an idea, with an optional coin and screenshot, and sends it to the
 * hub service. _submit checks the texts and goes on to _post; while the screenshot is still
 * uploading it sets _postWhenUploaded instead, and _uploaded calls _post once the token has come.
 * Coin and screenshot can each be set, removed or untouched, which _selectedCoin, _coinCleared,
 * _imageToken and _removed record. For a send whose outcome is not known, ideaReconcile describes
 * how to find the idea. The refresh methods derive the widgets from these members, so they run
 * after a change.
 */
#include "idea-composer-dialog.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/hub/screenshot-view.h"
#include "services/account/user.service.h"
#include "services/hub/hub.service.h"
#include "services/markets/market.service.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/clear-layout.h"
#include "widgets/dialog-helpers.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/image-pick.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/primary-button.h"
#include "widgets/progress-ring.h"
#include "widgets/scroll-area.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/text-area.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

// Counted from the last edit. _onAssetQueryChanged reads it each time it starts the timer, so a
// new value counts from the next edit on.
std::chrono::milliseconds IdeaComposer::searchDelay{300};

namespace {
const QString kUploadFailedText = QStringLiteral("Could not upload the image.");

// Uploads a screenshot: its token, or the one text every failure shows.
QCoro::Task<ApiResult<QString>> uploadScreenshot(QString path)
{
    // Screenshots go through the user service's avatar upload, which gives back a token. The
    // service object lives in the coroutine's frame and so lasts until the answer.
    UserService users;
    QCoro::Task<ApiResult<QString>> uploading = users.uploadAvatar(path);
    const ApiResult<QString> uploaded = co_await std::move(uploading);
    if (uploaded)
        co_return uploaded;
    co_return ApiFailure{ApiFailureKind::refused, kUploadFailedText};
}

// What a post or a save sent, as an idea holds it: the title and description, and
// the coin and screenshot, each as sent, or, not sent, as the idea edited had them (none on a new one).
struct SentIdea
{
    // Empty for a new post. lookForEdited dereferences it, so that function may be called only
    // when it is set.
    std::optional<QString> id; // of the idea edited
    QString title;
    QString description;
    QString coin;
    QString imageToken;

    // A coin or token missing on the idea counts as an empty string, which is also how its absence
    // is held here, so no coin matches no coin. With an id set, another idea with the same texts
    // does not match.
    bool heldBy(const Idea &idea) const
    {
        return (!id || idea.id == *id) && keptAsSent(idea.title, title) &&
               keptAsSent(idea.description, description) && idea.assetSymbol.value_or(QString()) == coin &&
               idea.imageToken.value_or(QString()) == imageToken;
    }
    // The idea when it holds all that was sent.
    std::optional<Idea> found(const Idea &idea) const
    {
        return heldBy(idea) ? std::optional(idea) : std::nullopt;
    }
};

QString keyOf(const Idea &idea)
{
    return idea.id;
}

// The user's ideas, newest first, page by page until the one edited is among them: on a page the user's
// newest ideas leave an older one out.
QCoro::Task<Looked<Idea>> lookForEdited(SentIdea sent)
{
    // Gathers the keys and matches of every page read into one Look. An idea on page 2 of 5 takes
    // two requests. A page that fails makes the whole look a failure, since the pages read so far
    // do not tell whether the idea is there.
    Look<Idea> look;
    for (int page = 1;; ++page) {
        QCoro::Task<ApiResult<IdeaPage>> loading =
            HubService().list(QStringLiteral("new"), QString(), true, page);
        const ApiResult<IdeaPage> ideas = co_await std::move(loading);
        if (!ideas)
            co_return ideas.failure();
        const Look<Idea> seen =
            lookThrough<Idea>(ideas->items, keyOf, [&sent](const Idea &idea) { return sent.found(idea); });
        look.keys.unite(seen.keys);
        look.matching.append(seen.matching);
        // Seeing the id ends the look even when the idea does not hold what was sent, as later
        // pages could add nothing about it. The other two tests end it when the pages run out.
        if (look.keys.contains(*sent.id) || ideas->items.isEmpty() || page >= ideas->pages)
            co_return look;
    }
}

// A post is an idea new among the user's ideas holding all it sent; a save, the idea edited holding all it
// sent.
Reconcile<Idea> ideaReconcile(SentIdea sent)
{
    // A save is judged by the state of one known idea and a post by the arrival of a new one,
    // hence the different wording, effect and way of looking.
    Reconcile<Idea> reconcile;
    reconcile.what = sent.id ? QStringLiteral("changes") : QStringLiteral("idea");
    reconcile.effect = sent.id ? Effect::state : Effect::newRecord;
    reconcile.record = sent.id.value_or(QString());
    // May run after this function has returned, so it keeps its own copy of sent. The lambda is
    // not a coroutine itself, and lookForEdited takes the copy by value into its own frame.
    reconcile.look = [sent]() -> QCoro::Task<Looked<Idea>> {
        if (sent.id)
            return lookForEdited(sent);
        // A new post should stand among the newest ideas, so one request is enough; an edited idea
        // may be far older, which is why it is looked for page by page.
        const auto list = [](const IdeaPage &page) { return page.items; };
        const auto match = [sent](const Idea &idea) { return sent.found(idea); };
        return lookInPage<Idea>(HubService().list(QStringLiteral("new"), QString(), true),
                                Extent::newestFirst, list, keyOf, match);
    };
    reconcile.sent = QJsonObject{{QStringLiteral("id"), sent.id.value_or(QString())},
                                 {QStringLiteral("title"), sent.title},
                                 {QStringLiteral("description"), sent.description},
                                 {QStringLiteral("coin"), sent.coin},
                                 {QStringLiteral("imageToken"), sent.imageToken}};
    return reconcile;
}

// A found coin: its symbol in bold over its name.
class CoinRow : public PaintedButton
{
public:
    explicit CoinRow(const MarketAsset &asset) : _asset(asset)
    {
        setAccessibleName(asset.symbol + QStringLiteral(", ") + asset.name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // _refreshAssetPicker counts 44 px for each row when it sizes the list, so the two numbers
        // must stay equal.
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        if (underMouse() || hasFocus())
            paintBorderedBox(p, rect(), colors.text(0.06), Qt::transparent, 8);
        // Of the 44 px, 4 stay free above and below, which leaves 36. The symbol sits at the foot
        // of the upper 18, and the name starts 1 px below the middle.
        const QRectF lines = QRectF(rect()).adjusted(12, 4, -12, -4);
        QFont bold = TextView::font(13, QFont::Bold);
        QFont small = TextView::font(11);
        p.setPen(colors.text());
        p.setFont(bold);
        p.drawText(lines.adjusted(0, 0, 0, -lines.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                   QFontMetricsF(bold).elidedText(_asset.symbol, Qt::ElideRight, lines.width()));
        p.setPen(colors.text(0.5));
        p.setFont(small);
        p.drawText(lines.adjusted(0, lines.height() / 2 + 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   QFontMetricsF(small).elidedText(_asset.name, Qt::ElideRight, lines.width()));
    }

private:
    MarketAsset _asset;
};

// The box that offers to attach a screenshot.
class AttachBox : public PaintedButton
{
public:
    AttachBox()
    {
        const QString label = QStringLiteral("Attach a screenshot (optional)");
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const bool lit = underMouse() || hasFocus();
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.background(), lit ? AppColors::accent() : colors.text(0.12), 10);
        const QColor ink = lit ? AppColors::accent() : colors.text(0.55);
        const QFont font = TextView::font(13, QFont::Medium);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
        // The 28 px are the 20 px icon and a gap of 8. With a width of 400 and a text of 200, left
        // is 86, the text runs from 114 to 314 and 86 remain on the right, so icon and text are
        // centred as one.
        const qreal left = (width() - textWidth - 28) / 2;
        Icon::paint(p, QRectF(left, (height() - 20) / 2.0, 20, 20), QStringLiteral("add_photo_alternate"),
                    ink);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(left + 28, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};
} // namespace

// The upload and the coin search are only set up here; their functions read _localPath and _coin
// when they run. _coin is made later, in _assetPicker, so no search may start before the body is
// built.
IdeaComposer::IdeaComposer(std::optional<Idea> editing, QWidget *parent)
    : FormDialog(460, 0.92, parent), _editing(std::move(editing)),
      _upload([this] { return uploadScreenshot(_localPath.value_or(QString())); },
              [this](const QString &token) {
                  // The token is stored first, because _uploaded may go straight on to _post,
                  // which reads it.
                  _imageToken = token;
                  _uploaded(true);
              }),
      _coinSearch([this] { return _markets.list(1, 8, _coin->text()); },
                  [this](const MarketPage &page) { _showCoins(page.data); }),
      _searchTimer(new QTimer(this))
{
    // A failed upload forgets the file, so the attach box comes back, or the screenshot the edited
    // idea already had. _uploaded(false) then calls off a post that was waiting for it.
    _upload.onFailure([this](const ApiFailure &failure) {
        _localPath.reset();
        form().showError(failure.text);
        _uploaded(false);
    });
    // A failed search only hides the results and puts no error on the form, as the coin is
    // optional.
    _coinSearch.onFailure([this](const ApiFailure &) { _showCoins(std::nullopt); });
    setObjectName(QStringLiteral("ideaComposer"));
    auto *mark = new IconView(_isEditing() ? QStringLiteral("edit") : QStringLiteral("lightbulb"), 22);
    mark->setColor(_isEditing() ? AppColors::accent() : AppColors::warning());
    setHeader(
        dialogHeader(mark, _isEditing() ? QStringLiteral("Edit idea") : QStringLiteral("New idea"), nullptr));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _title = new InputField(QStringLiteral("Title"), {},
                            QStringLiteral("Title — e.g. \"Dark mode for the trade panel\""));
    _title->setDialogLook();
    _title->edit()->setObjectName(QStringLiteral("ideaTitleField"));
    focusWhenShown(_title->edit());
    column->addWidget(_title);
    _description =
        new TextArea(QStringLiteral("Description"), QStringLiteral("What should change, and why?"), 3, 4);
    _description->edit()->setObjectName(QStringLiteral("ideaDescriptionField"));
    column->addWidget(_description);
    column->addWidget(_assetPicker());
    _imageAttach = new QWidget;
    _imageAttach->setObjectName(QStringLiteral("imageAttach"));
    auto *attachRow = new QVBoxLayout(_imageAttach);
    attachRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_imageAttach);

    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("composerError"));
    form().setErrorView(errorLine);
    column->addWidget(errorLine);

    _submitButton =
        new PrimaryButton(_isEditing() ? QStringLiteral("Save changes") : QStringLiteral("Post idea"));
    _submitButton->setObjectName(QStringLiteral("composerSubmit"));
    _submitButton->setCompact(46);
    connect(_submitButton, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    column->addSpacing(4);
    column->addLayout(cancelAndConfirm(this, _submitButton, QStringLiteral("composerCancel")));
    setBody(body);

    // Fills in the visible texts only. _selectedCoin stays empty, so a save sends no coin value
    // unless the user picks or clears one.
    if (_editing) {
        _title->edit()->setText(_editing->title);
        _description->setText(_editing->description);
        _coin->edit()->setText(_editing->assetSymbol.value_or(QString()));
    }
    _searchTimer->setSingleShot(true);
    connect(_searchTimer, &QTimer::timeout, &_coinSearch, &LoadSlot::start);
    connect(&form(), &FormSubmit::stateChanged, this, &IdeaComposer::_refresh);
    // A post or a save whose outcome is not known is the user's: the composer opened again looks for it.
    form().setSubmit(Submit::of(_editing ? QStringLiteral("idea/") + _editing->id : QStringLiteral("ideas")));
    // An earlier post or save found on the service closes the dialog with true, so the board
    // reloads as it does after a fresh one.
    form().resume<Idea>([this](const Idea &) { closeWith(true); });
    // The screenshot area is empty and the spinner and results have no set state until this first
    // call.
    _refresh();
}

std::optional<QUrl> IdeaComposer::_existingImageUrl() const
{
    return _editing ? _editing->imageUrl() : std::nullopt;
}

QWidget *IdeaComposer::_assetPicker()
{
    auto *picker = new QWidget;
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _coin = new InputField(QStringLiteral("Coin"), QStringLiteral("toll"),
                           QStringLiteral("Which coin is this about? (optional)"));
    _coin->setDialogLook();
    _coin->edit()->setObjectName(QStringLiteral("coinField"));
    // The ring and the clear button are added to the field once; afterwards _refreshAssetPicker
    // only shows or hides them.
    _coinSpinner = new ProgressRing(16, 2);
    _coinSpinner->setObjectName(QStringLiteral("coinSearching"));
    _coinSpinner->setColor(AppColors::accent());
    _coin->addTrailing(_coinSpinner);
    _clearCoin = new IconButton(QStringLiteral("close"), 16, QStringLiteral("Clear coin"));
    _clearCoin->setObjectName(QStringLiteral("clearCoin"));
    connect(_clearCoin, &QAbstractButton::clicked, this, &IdeaComposer::_clearAsset);
    _coin->addTrailing(_clearCoin);
    // Only the user's own edits search; the text the dialog sets does not.
    connect(_coin->edit(), &QLineEdit::textEdited, this, &IdeaComposer::_onAssetQueryChanged);
    column->addWidget(_coin);

    auto *scroll = new ScrollArea;
    scroll->setObjectName(QStringLiteral("coinResults"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(180);
    useSlimScrollBar(scroll);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    _resultRows = new QVBoxLayout(rows);
    _resultRows->setContentsMargins(0, 0, 0, 0);
    _resultRows->setSpacing(0);
    scroll->setWidget(rows);
    _results = scroll;
    column->addWidget(scroll);
    return picker;
}

void IdeaComposer::_refreshAssetPicker()
{
    _clearCoin->setVisible(!_coin->text().isEmpty());
    // The ring shows during the pause after typing as well as during the request, so it appears
    // with the first letter and not only after the delay.
    _coinSpinner->setVisible(_searchTimer->isActive() || _coinSearch.isLoading());
    clearLayout(_resultRows);
    // No value, as after a failure or a reset, and an empty result both hide the list.
    const bool found = _coinResults && !_coinResults->isEmpty();
    if (found) {
        for (const MarketAsset &asset : std::as_const(*_coinResults)) {
            auto *row = new CoinRow(asset);
            row->setObjectName(QStringLiteral("coinRow"));
            // The handler copies the asset, because _selectAsset resets _coinResults, the list
            // that the loop variable refers into.
            connect(row, &QAbstractButton::clicked, this, [this, asset] { _selectAsset(asset); });
            _resultRows->addWidget(row);
        }
        // At 44 px a row, 4 rows take 176. Five would need 220, so the height stops at 180 and the
        // list scrolls.
        _results->setFixedHeight(std::min(180, int(_coinResults->size()) * 44));
    }
    _results->setVisible(found);
}

// Fills the holder with one of two things: the attach box when there is no screenshot to show, or
// a row with the thumbnail and its state. A newly chosen file goes before the screenshot the idea
// already had.
void IdeaComposer::_refreshImageAttach()
{
    QLayout *holder = _imageAttach->layout();
    clearLayout(holder);
    const std::optional<QUrl> existing = _existingImageUrl();
    if (!_localPath && !(existing && !_removed)) {
        auto *attach = new AttachBox;
        attach->setObjectName(QStringLiteral("attachScreenshot"));
        connect(attach, &QAbstractButton::clicked, this, [this] { detach(_attachImage()); });
        holder->addWidget(attach);
        return;
    }
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *thumbnail = new ScreenshotView(8);
    thumbnail->setObjectName(QStringLiteral("screenshotThumbnail"));
    thumbnail->setFixedSize(48, 48);
    // Past the early return, having no local file means that existing has a value, so it can be
    // dereferenced.
    if (_localPath)
        thumbnail->setFile(*_localPath);
    else
        thumbnail->setSource(*existing);
    line->addWidget(thumbnail);
    const QString state = !_localPath           ? QStringLiteral("Current screenshot")
                          : _upload.isLoading() ? QStringLiteral("Uploading…")
                                                : QStringLiteral("Screenshot attached");
    TextView *label = text(state, TextView::font(13, QFont::Medium), 0.75);
    label->setObjectName(QStringLiteral("screenshotState"));
    line->addWidget(label, 1);
    // During an upload the ring takes the place of the remove button, so the user cannot remove a
    // file that is half sent.
    if (_upload.isLoading()) {
        auto *spinner = new ProgressRing(16, 2);
        spinner->setColor(AppColors::accent());
        line->addWidget(spinner);
    } else {
        auto *remove = new IconButton(QStringLiteral("close"), 18, QStringLiteral("Remove screenshot"));
        remove->setObjectName(QStringLiteral("removeScreenshot"));
        connect(remove, &QAbstractButton::clicked, this, &IdeaComposer::_removeImage);
        line->addWidget(remove);
    }
    holder->addWidget(row);
}

void IdeaComposer::_refresh()
{
    _refreshAssetPicker();
    _refreshImageAttach();
    // Waiting for the screenshot counts as busy although the form is not sending yet, so Cancel
    // stays disabled over the whole wait.
    const bool busy = form().isSending() || _postWhenUploaded;
    _submitButton->setBusyText(_postWhenUploaded ? QStringLiteral("Uploading…") : QString());
    _submitButton->setBusy(busy);
    _submitButton->setRetry(form().isUnsettled());
    // cancelAndConfirm gave back only a layout, so the button is found by its object name, which
    // must match the one passed in the constructor.
    if (auto *cancel = findChild<QAbstractButton *>(QStringLiteral("composerCancel")))
        cancel->setEnabled(!busy);
    // Comes last, when the rows that set the dialog's height are in place.
    refit();
}

QCoro::Task<> IdeaComposer::_submit()
{
    // A post is already waiting for the screenshot and goes out by itself; another press must not
    // start a second one.
    if (_postWhenUploaded)
        co_return;
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    const QString title = _title->text().trimmed();
    const QString description = _description->text().trimmed();
    // Measured after trimming, so spaces do not count: "ab  " has 2 characters and is refused,
    // while "abcd" passes. These checks come before the wait for an upload, because _uploaded goes
    // to _post without passing here again.
    if (title.size() < 4) {
        form().showError(QStringLiteral("Give it a slightly longer title."));
        co_return;
    }
    if (description.size() < 10) {
        form().showError(QStringLiteral("Add a bit more detail."));
        co_return;
    }
    // Takes away the message of an earlier try before this one goes on.
    form().showError(std::nullopt);
    if (_upload.isLoading()) {
        _postWhenUploaded = true; // posted once the screenshot is on the service
        _refresh();
        co_return;
    }
    co_await _post();
}

QCoro::Task<> IdeaComposer::_post()
{
    const QString title = _title->text().trimmed();
    const QString description = _description->text().trimmed();
    // There are three cases: a new token is sent as it is, a removed screenshot as an empty
    // string, and an untouched one as no value.
    const std::optional<QString> imageToken =
        _imageToken ? _imageToken : (_removed ? std::optional<QString>(QString()) : std::nullopt);
    // The coin has the same three cases: the symbol picked, an empty string after the clear
    // button, or no value.
    const std::optional<QString> coin = _selectedCoin  ? std::optional<QString>(_selectedCoin->symbol)
                                        : _coinCleared ? std::optional<QString>(QString())
                                                       : std::nullopt;
    const std::optional<QString> id = _editing ? std::optional<QString>(_editing->id) : std::nullopt;
    // What is not sent is filled in from the idea edited, as the idea should still hold it
    // afterwards. Saving an idea about BTC without touching the coin sends no coin but expects
    // BTC; after the clear button an empty string is both sent and expected.
    const SentIdea sent{id, title, description,
                        coin.value_or(_editing ? _editing->assetSymbol.value_or(QString()) : QString()),
                        imageToken.value_or(_editing ? _editing->imageToken.value_or(QString()) : QString())};
    const Reconcile<Idea> reconcile = ideaReconcile(sent);
    // Dismissed while it is on its way, the idea is on the service all the same, and the board stays as it
    // is.
    const auto posted = [this](const Idea &) { closeWith(true); };
    HubService service;
    // The id decides between changing an idea and creating one. The service is a local of this
    // coroutine, so it lasts until the submit has ended.
    QCoro::Task<> posting = form().submit(id ? service.update(*id, title, description, imageToken, coin)
                                             : service.create(title, description, imageToken, coin),
                                          reconcile, posted);
    co_await std::move(posting);
}

QCoro::Task<> IdeaComposer::_attachImage()
{
    if (_upload.isLoading())
        co_return;
    // The dialog may be closed while the file picker is open. In that case, or when no file is
    // picked, no member changes and an earlier screenshot stays.
    QPointer self(this);
    QCoro::Task<std::optional<QString>> picking = pickImagePath(QStringLiteral("Choose a screenshot"));
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    // Set before the start, because the upload reads _localPath. The old token is dropped so that
    // a post cannot send the former picture, and the new choice undoes an earlier removal.
    _localPath = path;
    _imageToken.reset();
    _removed = false;
    _upload.start();
    // An upload that has already ended has refreshed the dialog through _uploaded.
    if (_upload.isLoading())
        _refresh(); // "Uploading…" while it runs
}

void IdeaComposer::_uploaded(bool ok)
{
    // The flag is read before it is cleared, and cleared before _refresh, so the dialog no longer
    // shows the wait when _post begins. After a failure the waiting post is dropped and the user
    // has to submit again.
    const bool post = _postWhenUploaded && ok;
    _postWhenUploaded = false;
    _refresh();
    if (post)
        detach(_post());
}

void IdeaComposer::_removeImage()
{
    _localPath.reset();
    _imageToken.reset();
    // Holds for a newly attached file too: taking it away does not bring back the screenshot the
    // edited idea had, but shows the attach box, and a save then sends an empty token.
    _removed = true;
    _refresh();
}

void IdeaComposer::_onAssetQueryChanged(const QString &text)
{
    _searchTimer->stop();
    _selectedCoin.reset(); // the text no longer names the coin picked
    // A blank text ends the search and removes the results; other text leaves the old results up
    // until the next answer. Each edit starts the delay again, so three letters typed 100 ms apart
    // give one search, 300 ms after the last.
    if (text.trimmed().isEmpty()) {
        _stopSearching();
        _coinResults.reset();
    } else {
        _searchTimer->start(searchDelay);
    }
    _refreshAssetPicker();
    refit();
}

void IdeaComposer::_showCoins(std::optional<QList<MarketAsset>> found)
{
    _coinResults = std::move(found);
    _refreshAssetPicker();
    refit();
}

// A search may be waiting on the timer or already loading, so both are ended; otherwise its answer
// could open the list again after a coin was picked or cleared.
void IdeaComposer::_stopSearching()
{
    _searchTimer->stop();
    _coinSearch.drop();
}

void IdeaComposer::_selectAsset(const MarketAsset &asset)
{
    _stopSearching();
    _selectedCoin = asset;
    _coinCleared = false;
    _coinResults.reset();
    // setText does not emit textEdited, so _onAssetQueryChanged does not run and drop the coin
    // just picked. The asset belongs to the clicked row's handler, so it is used before
    // _refreshAssetPicker clears the rows.
    _coin->edit()->setText(asset.symbol);
    _refreshAssetPicker();
    refit();
}

void IdeaComposer::_clearAsset()
{
    _stopSearching();
    _selectedCoin.reset();
    // Makes _post send an empty coin; without it a save would count as leaving the coin alone.
    // Picking a coin later sets it back.
    _coinCleared = true;
    _coin->edit()->clear();
    _coinResults.reset();
    _refreshAssetPicker();
    refit();
}

// Gives true only when the composer closed with true, after a post or a save. Where no navigator
// is found for the widget, no dialog opens and the answer is false.
QCoro::Task<bool> showIdeaComposer(QWidget *from, std::optional<Idea> editing)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles temporaries made there.
    auto *route = new DialogRoute(new IdeaComposer(std::move(editing)), true, QColor(0, 0, 0, 140));
    // A dialog closed without a result gives no value, which counts as false.
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result && result->toBool();
}

} // namespace talvix
