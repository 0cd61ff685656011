/*
 * Styles an area's vertical scroll bar with a style sheet whose handle colour is worked out anew
 * on each theme change.
 */
#include "slim-scroll-bar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"

namespace talvix {

void useSlimScrollBar(QAbstractScrollArea *area)
{
    auto restyle = [area] {
        area->verticalScrollBar()->setStyleSheet(
            QStringLiteral(
                "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(AppColors::of(area).text(0.2).name(QColor::HexArgb)));
    };
    // The sheet holds a fixed colour, so it has to be rebuilt on a change. With the area as
    // context, the connection ends when the area is destroyed.
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, area, restyle);
    restyle();
}

} // namespace talvix
