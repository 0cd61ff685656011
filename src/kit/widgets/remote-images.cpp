#include "remote-images.h"

#include <QWidget>

#include "core/detach.h"
#include "core/http-client.h"
#include "services/api-client.h"

namespace talvix {

namespace {
constexpr std::chrono::seconds kDeadline{15};
} // namespace

RemoteImages &RemoteImages::instance()
{
    static RemoteImages images;
    return images;
}

QImage RemoteImages::image(const QUrl &url, QWidget *view)
{
    if (!url.isValid() || url.isRelative())
        return {};
    const auto found = _entries.constFind(url);
    if (found != _entries.constEnd() && !found->loading)
        return found->image;
    Entry &entry = _entries[url];
    if (!entry.waiting.contains(view))
        entry.waiting << view;
    if (found == _entries.constEnd())
        detach(_load(url));
    return {};
}

QCoro::Task<> RemoteImages::_load(QUrl url)
{
    QImage image;
    try {
        const HttpResponse response = co_await HttpClient::get(url, {}, kDeadline);
        if (response.status == 200)
            image = QImage::fromData(response.body);
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("Image"), e);
    }
    Entry &entry = _entries[url];
    entry.image = image;
    entry.loading = false;
    for (const QPointer<QWidget> &view : std::as_const(entry.waiting)) {
        if (view)
            view->update();
    }
    entry.waiting.clear();
}

} // namespace talvix
