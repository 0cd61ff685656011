#pragma once

#include <QString>

class QWidget;

namespace talvix {

class PageHeader;
class RemoteIcon;

// A trader's round avatar `size` px wide from the file id (through the shared image loader). While there is
// no picture, a letter stands in: the first of the username, white on the accent, "?" for none; without
// `letterFallback`, nothing.
RemoteIcon *traderAvatar(const QString &username, const QString &fileId, int size,
                         bool letterFallback = true);

// A percentage with the sign of the result it belongs to, not its own ("-3.10%" for a loss of 3.1 %).
QString signedPercent(double percent, double pnl);

// The head of a page pushed over the home shell: a back arrow that closes the page, the title and the line
// under it. Lines up with the page's centred column and turns compact with it.
PageHeader *pageHeaderWithBack(const QString &title, int maxWidth);

} // namespace talvix
