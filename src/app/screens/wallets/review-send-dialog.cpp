#include "review-send-dialog.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/account/login-screen.h"
#include "screens/wallets/dialog-pieces.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// A caption at the left and a semi-bold value at the right.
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

// The whole address in a box, selectable for copying.
class AddressBox : public QLabel
{
public:
    explicit AddressBox(const QString &address)
    {
        setObjectName(QStringLiteral("reviewAddress"));
        setTextFormat(Qt::PlainText);
        setText(address);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(13);
        setFont(mono);
        setContentsMargins(12, 10, 12, 10);
        connect(&ThemeController::instance(), &ThemeController::changed, this, &AddressBox::restyle);
        restyle();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const AppColors colors = AppColors::of(this);
        {
            QPainter p(this);
            paintBorderedBox(p, rect(), colors.text(0.04), colors.text(0.1), 10);
        }
        QLabel::paintEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::ParentChange)
            restyle();
    }

private:
    void restyle()
    {
        QPalette shown = palette();
        shown.setColor(QPalette::WindowText, AppColors::of(this).text());
        setPalette(shown);
    }
};
} // namespace

ReviewSendDialog::ReviewSendDialog(const ReviewSend &review, QWidget *parent) : DialogPanel(400, 1.0, parent)
{
    setObjectName(QStringLiteral("reviewSendDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogHeading(QStringLiteral("Confirm withdrawal")));
    column->addSpacing(18);
    column->addWidget(reviewRow(QStringLiteral("Amount"),
                                review.amountText + QLatin1Char(' ') + review.symbol,
                                QStringLiteral("reviewAmount")));
    column->addSpacing(10);
    column->addWidget(reviewRow(QStringLiteral("Network"), review.network, QStringLiteral("reviewNetwork")));
    column->addSpacing(18);
    column->addWidget(LoginScreen::_fieldLabel(QStringLiteral("TO ADDRESS")));
    column->addSpacing(8);
    column->addWidget(new AddressBox(review.address));
    column->addSpacing(16);
    auto *warning =
        new NoteBox(QStringLiteral("warning_amber"), AppColors::warning(),
                    review.isNewAddress
                        ? QStringLiteral("First time sending to this address. Check every character — crypto "
                                         "transfers are irreversible.")
                        : QStringLiteral("This transfer is irreversible. Confirm the address is correct."));
    warning->setObjectName(QStringLiteral("reviewWarning"));
    column->addWidget(warning);
    column->addSpacing(20);

    auto *confirm = new PrimaryButton(QStringLiteral("Confirm & send"));
    confirm->setObjectName(QStringLiteral("reviewConfirm"));
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), true);
    });
    auto *buttons = cancelAndConfirm(this, confirm, QStringLiteral("reviewCancel"));
    column->addLayout(buttons);
    setBody(body);
}

QCoro::Task<bool> showReviewSendDialog(QWidget *dialog, ReviewSend review)
{
    return askDialog(dialog, new ReviewSendDialog(review));
}

} // namespace talvix
