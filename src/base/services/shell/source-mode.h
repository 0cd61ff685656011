#pragma once

#include <QObject>

namespace talvix {

// Whether the dashboard shows the on-chain wallets (false) or one exchange connection (true).
class SourceMode : public QObject
{
    Q_OBJECT
public:
    static SourceMode &instance();
    static bool isExchange() { return instance()._exchange; }
    static void set(bool exchange);

signals:
    void changed();

private:
    bool _exchange = false;
};

} // namespace talvix
