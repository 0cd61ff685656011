/*
 * Builds three small pieces for trader pages: an avatar, a signed percentage and a header with a
 * back button. The two widget builders set no parent, so the caller has to place what it gets.
 */
#include "trader-views.h"

#include "core/number-text.h"
#include "services/account/user.service.h"
#include "widgets/app-colors.h"
#include "widgets/page-back-button.h"
#include "widgets/page-header.h"
#include "widgets/remote-icon.h"

#include <cmath>

namespace talvix {

RemoteIcon *traderAvatar(const QString &username, const QString &fileId, int size, bool letterFallback)
{
    auto *avatar = new RemoteIcon(size, IconShape::circle);
    avatar->setObjectName(QStringLiteral("traderAvatar"));
    const IconFallback fallback = letterFallback ? IconFallback{firstLetter(username).toUpper(),
                                                                AppColors::accent(), Qt::white, size * 0.4}
                                                 : IconFallback{};
    avatar->setIcon(UserService::avatarUrl(fileId).toString(), fallback);
    return avatar;
}

QString signedPercent(double percent, double pnl)
{
    // The sign comes from `pnl` alone: 3.1 with a result of -20 gets a minus, and a result of
    // exactly zero gets a plus.
    return (pnl >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + percentText(percent);
}

PageHeader *pageHeaderWithBack(const QString &title, int maxWidth)
{
    auto *header = new PageHeader(title, maxWidth);
    header->addLeading(new PageBackButton);
    return header;
}

} // namespace talvix
