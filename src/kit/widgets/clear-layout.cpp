#include "clear-layout.h"

#include <QLayout>
#include <QWidget>

namespace talvix {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void clearLayoutLater(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        QWidget *view = item->widget();
        view->hide();
        view->setParent(nullptr);
        view->deleteLater();
        delete item;
    }
}

} // namespace talvix
