#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

namespace talvix {

// Hands a web address to the user's default browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Throws when no browser could be started.
    virtual QCoro::Task<> open(QUrl url) = 0;
};

} // namespace talvix
