/*
 * Builds a widget named homeShell whose vertical layout holds one centred label with the screen's
 * title.
 */
#include "home-shell.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

HomeShell::HomeShell(int, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeShell"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Home")), 0, Qt::AlignCenter);
}

} // namespace talvix
