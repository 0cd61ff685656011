#include "chart-view.h"

#include <QDebug>
#include <QFileInfo>
#include <QPluginLoader>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <unistd.h>

namespace talvix {

namespace {
// The module lies in a folder beside the App library, in the build tree as installed.
QString modulePath()
{
    Dl_info library{};
    dladdr(reinterpret_cast<const void *>(&modulePath), &library);
    return QFileInfo(QString::fromLocal8Bit(library.dli_fname)).absolutePath() +
           QStringLiteral("/" TALVIX_CHART_MODULE);
}

ChartPageMaker *maker()
{
    static ChartPageMaker *loaded = [] {
        QPluginLoader loader(modulePath());
        // The engine never leaves the process: unloading it at exit would pull it from under its threads.
        loader.setLoadHints(QLibrary::PreventUnloadHint);
        auto *made = qobject_cast<ChartPageMaker *>(loader.instance());
        if (!made)
            qWarning().noquote() << "❌ Chart pages are not available:" << loader.errorString();
        return made;
    }();
    return loaded;
}
} // namespace

ChartView::ChartView(const QString &html, const QColor &background, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (ChartPageMaker *module = maker())
        layout->addWidget(module->make(this, html, background));
}

bool ChartView::isAvailable()
{
    return geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
}

void ChartView::pageFinished(bool withChart)
{
    _finished = true;
    if (withChart)
        emit chartLoaded();
}

} // namespace talvix
