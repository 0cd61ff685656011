#include "wallets-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

WalletsScreen::WalletsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("walletsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Wallets")), 0, Qt::AlignCenter);
}

} // namespace talvix
