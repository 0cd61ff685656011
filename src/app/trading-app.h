#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/app-root.h"
#include "widgets/navigator.h"
#include "widgets/snack-bar.h"

namespace talvix {

class LockScreen;

// The root view: the navigator with every route and dialog, the snack bars and, while the app is locked,
// the lock view over all of them. Follows the theme with a short cross-fade.
class TradingApp : public QWidget
{
    Q_OBJECT
public:
    explicit TradingApp(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fadeOutOldLook();
    void applyTheme();
    // A fresh lock view each time the app locks; the screens below are kept as they were, withheld while it
    // is up.
    void syncLock();
    // The screens as the lock found them; the home shell when it came before any (a locked start), or the
    // sign-in screen when the session ended meanwhile.
    void _showScreens();

    Navigator *_navigator;
    SnackBarHost *_snackBars;
    QPointer<LockScreen> _lock;
};

// Puts a fresh sign-in screen as the only route and tells the user the session expired.
void handleSessionExpired();
// Before quitting while a send that moves money has an unknown outcome: asks whether to quit all the same
// (the next sign-in looks for it again). True to quit.
QCoro::Task<bool> askBeforeQuitting();

} // namespace talvix
