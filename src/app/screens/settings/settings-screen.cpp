#include "settings-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

SettingsScreen::SettingsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Settings")), 0, Qt::AlignCenter);
}

} // namespace talvix
