/*
 * Walks through turning on two-factor sign-in by swapping one dialog body for another: a spinner,
 * then either an error message or the form with the QR code, then the backup codes. State lives in
 * the dialog's optional fields, and _buildContent() picks the body from them, so a step changes a
 * field first and rebuilds afterwards. The set-up load ends in _showSetup(), which supplies the
 * secret and the picture. The form's code goes through _enable(), whose success fills
 * _backupCodes. showTwoFactorSetupDialog() puts the dialog on the navigator and turns its closing
 * value into a plain bool.
 */
#include "two-factor-setup-dialog.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/auth.service.h"
#include "services/shared-texts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/outline-button.h"
#include "widgets/painted-button.h"
#include "widgets/primary-button.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Used for the field, for enabling the button and for the check before sending, so that the three
// agree on what a whole code is.
constexpr int kCodeLength = 6;

QFont monoFont(int pixelSize)
{
    // The platform's own fixed-width font, so each character of a secret or code takes the same
    // width and is easier to compare.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// `active` swaps the faint border for the accent one; SecretBox uses it for hover and keyboard
// focus, while CodeList leaves it off.
void paintFrame(QPainter &p, const QRectF &box, const AppColors &colors, bool active = false)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(active ? AppColors::withOpacity(AppColors::accent(), 0.6) : colors.text(0.1), 1));
    p.setBrush(colors.text(0.04));
    // A 1 px pen is centred on its path, so the path is moved in by half a pixel. For a box 100 px
    // wide it runs from 0.5 to 99.5 and the stroke covers 0 to 100; without this the outer half
    // would be cut off at the widget's edge.
    drawRoundedRectInBands(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 10);
}

// The secret in a framed box; a click copies it.
class SecretBox : public PaintedButton
{
public:
    explicit SecretBox(const QString &secret)
    {
        setObjectName(QStringLiteral("secretBox"));
        setText(secret);
        setToolTip(QStringLiteral("Copy secret"));
        setAccessibleName(QStringLiteral("Copy secret"));
        // The description carries the whole secret, even when the painted text is shortened.
        setAccessibleDescription(secret);
        setCursor(Qt::PointingHandCursor);
        setFont(monoFont(14));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Must follow setFont(), because the height is measured from the current font. The extra
        // 24 px leave 12 above and 12 below the centred line.
        setFixedHeight(qCeil(QFontMetricsF(font()).height()) + 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintFrame(p, rect(), colors, underMouse() || hasFocus());
        p.setFont(font());
        p.setPen(colors.text(0.85));
        const QRectF inner = QRectF(rect()).adjusted(14, 0, -14, 0);
        // A secret too wide for the box loses its middle and keeps both ends. This affects the
        // painting only: the click handler copies the stored secret, not the drawn text.
        p.drawText(inner, Qt::AlignCenter,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideMiddle, inner.width()));
    }
};

// The picture of a data URL: the Base64 text after its last ",". A null image when it is unreadable.
QImage imageOf(const QString &dataUrl)
{
    // With no comma lastIndexOf() gives -1, so mid(0) takes the whole text and bare Base64 works
    // too. For "data:image/png;base64,AAAA" the comma is at index 21 and the text from 22 on is
    // decoded.
    const QString base64 = dataUrl.mid(dataUrl.lastIndexOf(QLatin1Char(',')) + 1);
    return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()));
}

// The service's QR code on a white rounded tile (white in both looks, so that every camera reads it).
class QrTile : public QWidget
{
public:
    explicit QrTile(QImage image) : _image(std::move(image))
    {
        setObjectName(QStringLiteral("twoFactorQrCode"));
        setAccessibleName(QStringLiteral("QR code"));
        setFixedSize(196, 196);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The border sets the tile off a light panel.
        paintBorderedBox(p, rect(), Qt::white, AppColors::of(this).text(0.08), 12);
        // The picture keeps its shape inside the tile less 16 px, so a square one becomes 180 x
        // 180 with at least 8 px of white on each side. A 45 px picture is enlarged four times
        // with hard edges; a 360 px one is halved with smoothing.
        QRect picture(QPoint(0, 0), _image.size().scaled(size() - QSize(16, 16), Qt::KeepAspectRatio));
        picture.moveCenter(rect().center());
        // Enlarged modules keep their hard edges; a large picture is reduced smoothly.
        p.setRenderHint(QPainter::SmoothPixmapTransform, picture.width() < _image.width());
        p.drawImage(picture, _image);
    }

private:
    QImage _image;
};

// The backup codes, one a row, each after a small accent dot.
class CodeList : public QWidget
{
public:
    explicit CodeList(QStringList codes) : _codes(std::move(codes))
    {
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(QStringLiteral("Backup codes"));
        setAccessibleDescription(_codes.join(QStringLiteral(", ")));
        setObjectName(QStringLiteral("backupCodeList"));
        setFont(monoFont(14));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // One row for each code plus the padding at both ends: 10 codes give 10 * 28 + 24 = 304
        // px. The height is set once, as the codes don't change after construction.
        setFixedHeight(int(_codes.size()) * kRow + 2 * kPadding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const QFontMetricsF metrics(font());
        QPainter p(this);
        paintFrame(p, rect(), colors);
        p.setFont(font());
        for (qsizetype i = 0; i < _codes.size(); ++i) {
            // The centre line of row i, shared by the dot and the text: 12 + 14 = 26 for the first
            // row, 54 for the second.
            const qreal middle = kPadding + i * kRow + kRow / 2.0;
            // Reset in each pass, because the text below leaves a pen set that would outline the
            // next dot.
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::accent());
            p.drawEllipse(QPointF(kPadding + 3, middle), 3, 3);
            p.setPen(colors.text(0.9));
            // drawText() with a point takes the baseline. Half the line height up from the middle
            // is the top of the text, and the ascent leads from there down to the baseline.
            p.drawText(QPointF(kPadding + 16, middle - metrics.height() / 2 + metrics.ascent()), _codes[i]);
        }
    }

private:
    static constexpr int kRow = 28;
    static constexpr int kPadding = 12;
    QStringList _codes;
};

QWidget *spinnerBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("twoFactorSetupLoading"));
    // Keeps the body from shrinking to the height of the ring alone.
    body->setMinimumHeight(160);
    auto *column = new QVBoxLayout(body);
    column->addWidget(new ProgressRing(32, 3), 0, Qt::AlignCenter);
    return body;
}

QWidget *loadErrorBody(const QString &message)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    auto *icon = new IconView(QStringLiteral("error_outline"), 48);
    icon->setColor(AppColors::of(body).text(0.25));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    TextView *error = text(message, TextView::font(14), 0.6, 4);
    error->setObjectName(QStringLiteral("twoFactorSetupError"));
    column->addWidget(error, 0, Qt::AlignHCenter);
    return body;
}
} // namespace

TwoFactorSetupDialog::TwoFactorSetupDialog(QWidget *parent) : FormDialog(460, 0.85, parent)
{
    setObjectName(QStringLiteral("twoFactorSetupDialog"));
    setHeader(buildHeader());
    // The handler is set before start(), so it is in place whenever the load fails. Both outcomes
    // end in _buildContent(), which asks isLoading() first and so relies on the load no longer
    // counting as running when its callbacks come.
    _setup.onFailure([this](const ApiFailure &failure) {
        _loadError = failure.text;
        _buildContent();
    });
    // A refused code leaves the form in place, so the button's state is worked out again once the
    // sending has failed.
    connect(&form(), &FormSubmit::failed, this, &TwoFactorSetupDialog::_refreshForm);
    _setup.start();
    _buildContent();
}

QWidget *TwoFactorSetupDialog::buildHeader()
{
    auto *shield = new IconView(QStringLiteral("shield"), 22);
    shield->setColor(AppColors::accent());
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("twoFactorSetupCloseButton"));
    connect(close, &QAbstractButton::clicked, this, &TwoFactorSetupDialog::_close);
    return dialogHeader(shield, QStringLiteral("Two-factor authentication"), close);
}

// The order of the tests matters: an error wins over the form, and the form comes last because it
// dereferences _secret, which is set only after a good load.
void TwoFactorSetupDialog::_buildContent()
{
    // Both point into the body about to be replaced. Clearing them first lets _refreshForm() and
    // _enable() see that there is no code field any more.
    _code = nullptr;
    _enableButton = nullptr;
    if (_setup.isLoading())
        setBody(spinnerBody());
    else if (_loadError)
        setBody(loadErrorBody(*_loadError));
    else if (_backupCodes)
        setBody(_buildBackupCodes());
    else
        setBody(_buildSetupForm());
}

// Needs _secret and _qrCode to be set. It fills _code and _enableButton, which stay valid until
// the next _buildContent().
QWidget *TwoFactorSetupDialog::_buildSetupForm()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("twoFactorSetupForm"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(text(QStringLiteral("Scan this QR code with your authenticator app"),
                           TextView::font(15, QFont::DemiBold), 1.0, 2));
    column->addSpacing(6);
    column->addWidget(
        text(QStringLiteral("Open Google Authenticator (or any TOTP app), tap +, and scan the code below."),
             TextView::font(13), 0.55, 4));
    column->addSpacing(20);
    column->addWidget(new QrTile(_qrCode), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(text(QStringLiteral("Can't scan?"), TextView::font(12), 0.5, 1));
    column->addSpacing(6);
    auto *secret = new SecretBox(*_secret);
    connect(secret, &QAbstractButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(*_secret);
        AppToast::success(QStringLiteral("Secret copied to clipboard"));
    });
    column->addWidget(secret);
    column->addSpacing(20);
    column->addWidget(text(QStringLiteral("Enter the 6-digit code from the app"),
                           TextView::font(13, QFont::DemiBold), 0.8, 1));
    column->addSpacing(8);
    _code = codeField(QStringLiteral("twoFactorSetupCodeField"), kCodeLength);
    focusWhenShown(_code->edit());
    connect(_code->edit(), &QLineEdit::textChanged, this, &TwoFactorSetupDialog::_refreshForm);
    column->addWidget(_code);
    // Hidden until there is an error to show. A hidden widget takes no room in the layout, so the
    // two 10 px gaps around it then read as one gap of 20 px.
    auto *codeError = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 3);
    codeError->setObjectName(QStringLiteral("twoFactorSetupCodeError"));
    codeError->hide();
    // The same view is given for the text and for the part to be shown, as no icon or row
    // surrounds it here.
    form().setErrorView(codeError, codeError);
    column->addSpacing(10);
    column->addWidget(codeError);
    column->addSpacing(10);
    _enableButton = new PrimaryButton(QStringLiteral("Verify & enable"));
    _enableButton->setObjectName(QStringLiteral("twoFactorEnableButton"));
    form().setButton(_enableButton);
    // _enable() is a coroutine and a click handler can't await it, so it is handed to detach().
    connect(_enableButton, &QAbstractButton::clicked, this, [this] { detach(_enable()); });
    column->addWidget(_enableButton);
    // Runs last because it needs both the field and the button. The empty field has sent no
    // textChanged yet, so without this call the button would not start out disabled.
    _refreshForm();
    return body;
}

// Needs _backupCodes to be set; _buildContent() tests that before calling.
QWidget *TwoFactorSetupDialog::_buildBackupCodes()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("twoFactorBackupCodes"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *check = new IconView(QStringLiteral("check_circle"), 48);
    check->setColor(AppColors::gain());
    column->addWidget(check, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    TextView *title = text(QStringLiteral("Two-factor authentication is now active"),
                           TextView::font(16, QFont::DemiBold), 1.0, 2);
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(
        text(QStringLiteral("Save these backup codes in a secure place. Each code can be used only "
                            "once to sign in if you lose access to your authenticator app."),
             TextView::font(13), 0.55, 4));
    column->addSpacing(16);
    column->addWidget(new CodeList(*_backupCodes));
    column->addSpacing(16);
    auto *copy = new OutlineButton(QStringLiteral("Copy backup codes"), QStringLiteral("content_copy"));
    copy->setObjectName(QStringLiteral("copyBackupCodesButton"));
    connect(copy, &QAbstractButton::clicked, this, [this] {
        // One code a line, so that the pasted text can be saved or printed as a list.
        QGuiApplication::clipboard()->setText(_backupCodes->join(QLatin1Char('\n')));
        AppToast::success(QStringLiteral("Backup codes copied"));
    });
    column->addWidget(copy);
    column->addSpacing(12);
    auto *done = new PrimaryButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("twoFactorDoneButton"));
    connect(done, &QAbstractButton::clicked, this, [this] { closeWith(true); });
    column->addWidget(done);
    return body;
}

void TwoFactorSetupDialog::_refreshForm()
{
    // _code stands for both pointers: the form sets the two together and _buildContent() clears
    // them together.
    if (_code)
        _enableButton->setEnabled(!form().isSending() && _code->text().size() == kCodeLength);
}

void TwoFactorSetupDialog::_close()
{
    // Once the backup codes exist the factor is already on, so the close button then reports true
    // just as "Done" does. Before that it reports false.
    closeWith(_backupCodes.has_value());
}

// Stores the secret and the picture together or neither. A picture that can't be decoded counts as
// a failed load, so the form never appears with an empty tile.
void TwoFactorSetupDialog::_showSetup(const TwoFactorSetup &setup)
{
    const QImage qrCode = imageOf(setup.qrCode);
    if (qrCode.isNull()) {
        _loadError = kTwoFactorSetupFailedText;
    } else {
        _secret = setup.secret;
        _qrCode = qrCode;
    }
    _buildContent();
}

QCoro::Task<> TwoFactorSetupDialog::_enable()
{
    const QString code = _code ? _code->text().trimmed() : QString();
    // Checks again what the button's state already expresses, since the length is now that of the
    // trimmed text. It returns quietly when the form is gone, the secret is missing or a code is
    // already being sent.
    if (code.size() != kCodeLength || !_secret || form().isSending())
        co_return;
    // The request works on its own copies of the secret and the code, so later typing or a changed
    // field can't alter what is sent.
    const QString secret = *_secret;
    const auto enable = [secret, code] { return AuthService::enableTwoFactor(secret, code); };
    // Success only: storing the codes first is what makes _buildContent() choose the backup codes
    // over the form.
    const auto enabled = [this](const QStringList &codes) {
        _backupCodes = codes;
        AppToast::success(QStringLiteral("2FA enabled successfully!"));
        _buildContent();
    };
    co_await form().send(enable, enabled);
}

QCoro::Task<bool> showTwoFactorSetupDialog(QWidget *screen)
{
    Navigator *navigator = Navigator::of(screen);
    if (!navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    auto *route = new DialogRoute(new TwoFactorSetupDialog, true, QColor(0, 0, 0, 140));
    // Waits until the route is closed. An empty result, as well as a stored false, comes out as
    // false.
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result && result->toBool();
}

} // namespace talvix
