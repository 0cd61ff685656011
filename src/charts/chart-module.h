#pragma once

#include <QObject>

#include "screens/markets/chart-view.h"

namespace talvix {

// The chart module's entry: loaded by ChartView with the first chart page, it starts the web engine late,
// after the application object, and makes the pages' web views.
class ChartModule : public QObject, public ChartPageMaker
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TALVIX_CHART_PAGE_MAKER)
    Q_INTERFACES(talvix::ChartPageMaker)
public:
    ChartModule();

    QWidget *make(ChartView *view, const QString &symbol, bool dark, bool ownWindow) override;
};

} // namespace talvix
