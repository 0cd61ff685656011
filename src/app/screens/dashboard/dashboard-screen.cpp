#include "dashboard-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Dashboard")), 0, Qt::AlignCenter);
}

} // namespace talvix
