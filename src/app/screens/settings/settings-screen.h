#pragma once

#include <QWidget>

namespace talvix {

// The settings, tab 6 of the home shell.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);
};

} // namespace talvix
