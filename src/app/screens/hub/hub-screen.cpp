#include "hub-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

HubScreen::HubScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hubScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Hub")), 0, Qt::AlignCenter);
}

} // namespace talvix
