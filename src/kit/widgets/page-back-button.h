#pragma once

#include "widgets/icon-button.h"

namespace talvix {

// The arrow that closes the page it stands on ("Back").
class PageBackButton : public IconButton
{
    Q_OBJECT
public:
    explicit PageBackButton(QWidget *parent = nullptr);
};

} // namespace talvix
