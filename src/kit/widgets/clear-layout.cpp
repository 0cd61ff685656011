/*
 * Takes items out one by one, emptying nested layouts first, and leaves deletion of the widgets to
 * the event loop.
 */
#include "clear-layout.h"

#include <QLayout>
#include <QWidget>

namespace talvix {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        discardView(item->widget());
        delete item;
    }
}

void discardView(QWidget *view)
{
    // Spacers and nested layouts give no widget.
    if (!view)
        return;
    view->setParent(nullptr);
    view->hide();
    view->deleteLater();
}

} // namespace talvix
