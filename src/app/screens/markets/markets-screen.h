#pragma once

#include <QWidget>

namespace talvix {

// The markets, tab 2 of the home shell.
class MarketsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MarketsScreen(QWidget *parent = nullptr);
};

} // namespace talvix
