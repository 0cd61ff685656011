#pragma once

#include "platform/url-opener.h"

namespace talvix {

// The desktop's own handler for web addresses (xdg-open on Linux).
class DesktopUrlOpener : public UrlOpener
{
public:
    QCoro::Task<> open(QUrl url) override;
};

} // namespace talvix
