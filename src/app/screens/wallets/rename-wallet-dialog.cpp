/*
 * Builds a one-field form and saves the label through the wallet service. The field's submitted
 * signal and the "Save" button both lead to submit(), which checks the label and lets the form run
 * the request; an accepted rename closes the dialog with true, and that becomes the answer of
 * showRenameWalletDialog().
 */
#include "rename-wallet-dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/dialog-helpers.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

RenameWalletDialog::RenameWalletDialog(Wallet wallet, QWidget *parent)
    : FormDialog(380, 1.0, parent), _wallet(std::move(wallet))
{
    setObjectName(QStringLiteral("renameWalletDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogHeading(QStringLiteral("Rename wallet")));
    column->addSpacing(4);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    column->addWidget(
        new TextView(_wallet.shortAddress(), mono, [](const AppColors &c) { return c.text(0.5); }));
    column->addSpacing(16);

    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("renameError"));
    // The form writes its errors to this line, including the length error from submit().
    form().setErrorView(errorLine);
    column->addWidget(errorLine);

    _labelField = new InputField(QStringLiteral("Wallet label"), {}, QStringLiteral("Wallet label"));
    _labelField->edit()->setObjectName(QStringLiteral("renameLabelField"));
    focusWhenShown(_labelField->edit());
    // A wallet without a label starts with an empty field.
    _labelField->edit()->setText(_wallet.label.value_or(QString()));
    connect(_labelField, &InputField::submitted, this, [this] { detach(submit()); });
    column->addWidget(_labelField);
    column->addSpacing(20);

    auto *save = new PrimaryButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("renameSave"));
    form().setButton(save);
    connect(save, &QAbstractButton::clicked, this, [this] { detach(submit()); });
    column->addLayout(cancelAndConfirm(this, save, QStringLiteral("renameCancel")));
    setBody(body);
}

QCoro::Task<> RenameWalletDialog::submit()
{
    // Field and button can both call this, so a second call during a running request is dropped.
    if (form().isSending())
        co_return;
    const QString label = _labelField->text().trimmed();
    // Measured after trimming: 60 passes, 61 is refused. QString counts UTF-16 units, so an emoji
    // outside the basic plane takes two. An empty label passes.
    if (label.size() > 60) {
        form().showError(QStringLiteral("Label must be at most 60 characters."));
        co_return;
    }
    const QString id = _wallet.id;
    // Id and label are captured by value, so the request works with the label that was checked,
    // even if the field changes meanwhile.
    const auto rename = [this, id, label] { return _service.updateLabel(id, label); };
    const auto renamed = [this](const Accepted &) {
        AppToast::success(QStringLiteral("Wallet updated"));
        closeWith(true);
    };
    co_await form().send(rename, renamed);
}

QCoro::Task<bool> showRenameWalletDialog(QWidget *screen, Wallet wallet)
{
    return askDialog(screen, new RenameWalletDialog(std::move(wallet)));
}

} // namespace talvix
