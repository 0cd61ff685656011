#include "notifications-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

NotificationsScreen::NotificationsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Notifications")), 0, Qt::AlignCenter);
}

} // namespace talvix
