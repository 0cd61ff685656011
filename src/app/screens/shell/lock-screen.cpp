#include "lock-screen.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "state/biometric-lock.h"
#include "state/submit.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/icon.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
const QString kLockedText = QStringLiteral("Talvix is locked");
const QString kPromptText = QStringLiteral("Unlock with Touch ID to continue");
const QString kFailedText = QStringLiteral("Authentication failed. Try again.");

// Asks the owner, and tells whether the lock opened.
QCoro::Task<> unlockInto(bool *unlocked)
{
    *unlocked = co_await BiometricLock::unlock();
}

// The fingerprint on its round accent badge.
class FingerprintBadge : public QWidget
{
public:
    FingerprintBadge() { setFixedSize(88, 88); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::accent(), 0.15));
        p.drawEllipse(QRectF(rect()));
        Icon::paint(p, QRectF(22, 22, 44, 44), QStringLiteral("fingerprint"), AppColors::accent());
    }
};
} // namespace

LockScreen::LockScreen(QWidget *parent)
    : QWidget(parent), _attempts(new Submit(this)),
      _message(new TextView(
          kPromptText, TextView::font(14), [](const AppColors &c) { return c.text(0.55); }, 2)),
      _unlock(new PrimaryButton(QStringLiteral("Unlock"), QStringLiteral("fingerprint")))
{
    setObjectName(QStringLiteral("lockScreen"));
    setAttribute(Qt::WA_NoMousePropagation);
    // Screen readers say what covers the window as the keyboard comes into it.
    setPageName(this, kLockedText);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(new FingerprintBadge, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto *title = new TextView(kLockedText, TextView::font(24, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    title->setAlignment(Qt::AlignHCenter);
    setAccessibleRole(title, QAccessible::Heading);
    column->addWidget(title);
    column->addSpacing(8);
    _message->setObjectName(QStringLiteral("lockMessage"));
    _message->setAlignment(Qt::AlignHCenter);
    column->addWidget(_message);
    column->addSpacing(28);
    _unlock->setObjectName(QStringLiteral("unlockButton"));
    _unlock->setFixedSize(220, 44);
    _unlock->setIconLeading(true);
    _unlock->setBusyText(QStringLiteral("Authenticating…"));
    connect(_unlock, &QAbstractButton::clicked, this, [this] { detach(_tryUnlock()); });
    connect(_attempts, &Submit::stateChanged, this, &LockScreen::_showBusy);
    column->addWidget(_unlock, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The owner is asked once the cover is on screen, not while it is being built.
    QTimer::singleShot(0, this, [this] {
        if (!_askedOnce) {
            _askedOnce = true;
            detach(_tryUnlock());
        }
    });
}

bool LockScreen::isBusy() const
{
    return _attempts->isBusy();
}

void LockScreen::_showBusy()
{
    const bool busy = isBusy();
    QWidget *focused = window()->focusWidget();
    // A button that is off drops the keyboard, and nothing else in the window may take it: the cover holds
    // it during the check and hands it back after, so that keys work as soon as the owner's prompt closes.
    if (busy && focused == _unlock)
        setFocus(Qt::OtherFocusReason);
    _unlock->setBusy(busy);
    // Hidden, the lock has opened and the screens below have the keyboard again.
    if (!busy && !isHidden() && (!focused || focused == this))
        _unlock->setFocus(Qt::OtherFocusReason);
}

void LockScreen::_refresh()
{
    _showBusy();
    _message->setText(_failed ? kFailedText : kPromptText);
    _message->setColourRole(
        [failed = _failed](const AppColors &c) { return failed ? AppColors::loss() : c.text(0.55); });
    if (_failed)
        AccessibleAlerts::announce(_message, kFailedText);
}

QCoro::Task<> LockScreen::_tryUnlock()
{
    if (isBusy() || !isVisible())
        co_return;
    QPointer self(this);
    bool unlocked = false;
    _failed = false;
    QCoro::Task<> checking = _attempts->run([&unlocked] { return unlockInto(&unlocked); });
    _refresh();
    co_await std::move(checking);
    if (!self)
        co_return; // the lock opened and its cover went away
    _failed = !unlocked;
    _refresh();
}

void LockScreen::focusInEvent(QFocusEvent *event)
{
    if (_unlock->isEnabled())
        _unlock->setFocus(event->reason());
}

void LockScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::of(this).background());
}

} // namespace talvix
