#include "markets-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

MarketsScreen::MarketsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("marketsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Markets")), 0, Qt::AlignCenter);
}

} // namespace talvix
