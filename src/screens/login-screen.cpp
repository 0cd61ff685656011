/*
 * Builds a widget named loginScreen whose vertical layout holds one centred label with the
 * screen's caption.
 */
#include "login-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sign in")), 0, Qt::AlignCenter);
}

} // namespace talvix
