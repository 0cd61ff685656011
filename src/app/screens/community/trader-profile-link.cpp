#include "trader-profile-link.h"

#include "widgets/app-colors.h"
#include "widgets/snack-bar.h"

namespace talvix {

void openTraderProfile(QWidget *, const QString &username)
{
    if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
        snackBars->showSnackBar(QStringLiteral("Trader profiles are coming soon: @") + username,
                                AppColors::notice());
}

} // namespace talvix
