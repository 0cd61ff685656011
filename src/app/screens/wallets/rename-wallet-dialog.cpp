#include "rename-wallet-dialog.h"

#include <QDebug>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/shell/dialog-helpers.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

RenameWalletDialog::RenameWalletDialog(Wallet wallet, QWidget *parent)
    : DialogPanel(380, 1.0, parent), _wallet(std::move(wallet))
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

    _errorText = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 4);
    _errorText->setObjectName(QStringLiteral("renameError"));
    setAccessibleRole(_errorText, QAccessible::AlertMessage);
    column->addWidget(_errorText);

    _labelField = new InputField(QStringLiteral("Wallet label"), {}, QStringLiteral("Wallet label"));
    _labelField->edit()->setObjectName(QStringLiteral("renameLabelField"));
    focusWhenShown(_labelField->edit());
    _labelField->edit()->setText(_wallet.label.value_or(QString()));
    connect(_labelField, &InputField::submitted, this, [this] {
        if (!_busy)
            detach(_submit());
    });
    column->addWidget(_labelField);
    column->addSpacing(20);

    _save = new PrimaryButton(QStringLiteral("Save"));
    _save->setObjectName(QStringLiteral("renameSave"));
    connect(_save, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    auto *buttons = cancelAndConfirm(this, _save, QStringLiteral("renameCancel"));
    column->addLayout(buttons);
    setBody(body);
    _refresh();
}

void RenameWalletDialog::_refresh()
{
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    if (_error && isVisible())
        AccessibleAlerts::announce(_errorText, *_error);
    _errorText->setContentsMargins(0, 0, 0, _error ? 10 : 0);
    _save->setBusy(_busy);
    refit();
}

QCoro::Task<> RenameWalletDialog::_submit()
{
    if (_busy)
        co_return;
    const QString label = _labelField->text().trimmed();
    if (label.size() > 60) {
        _error = QStringLiteral("Label must be at most 60 characters.");
        _refresh();
        co_return;
    }
    QPointer self(this);
    _busy = true;
    _error.reset();
    _refresh();
    const QString id = _wallet.id;
    try {
        const std::optional<QString> error = co_await _service.updateLabel(id, label);
        if (!self)
            co_return;
        if (!error) {
            AppToast::success(QStringLiteral("Wallet updated"));
            if (Navigator *navigator = Navigator::of(this))
                navigator->popRoute(Navigator::routeOf(this), true);
            co_return;
        }
        _error = error;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Wallet rename error:" << e.what();
        if (!self)
            co_return;
        _error = kConnectionErrorText;
    }
    _busy = false;
    _refresh();
}

QCoro::Task<bool> showRenameWalletDialog(QWidget *screen, Wallet wallet)
{
    return askDialog(screen, new RenameWalletDialog(std::move(wallet)));
}

} // namespace talvix
