/*
 * Fetches pictures by address and keeps the decoded results in _entries until sign-out. image()
 * answers from there or creates a loading entry, notes the asking view and starts _load(), which
 * stores the outcome and repaints the waiting views. A failed fetch is stored as well, as a null
 * image, so it is not tried again before sign-out. _generation ties each fetch to the session it
 * began in.
 */
#include "remote-images.h"

#include <QBuffer>
#include <QImageReader>
#include <QWidget>

#include "core/app-scoped.h"
#include "core/detach.h"
#include "core/http-client.h"
#include "services/api-client.h"
#include "state/api-config.h"
#include "state/session.h"

namespace talvix {

namespace {
constexpr std::chrono::seconds kDeadline{15};
} // namespace

RemoteImages::RemoteImages()
{
    connect(&Session::instance(), &Session::signedOut, this, [this] {
        ++_generation;
        _entries.clear();
    });
}

RemoteImages &RemoteImages::instance()
{
    static AppScoped<RemoteImages> images([] { return new RemoteImages; });
    return images.get();
}

bool RemoteImages::isFetchable(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    return ApiConfig::isSecureOrLocal(url);
}

QImage RemoteImages::image(const QUrl &url, QWidget *view)
{
    if (!isFetchable(url))
        return {};
    const auto found = _entries.constFind(url);
    if (found != _entries.constEnd() && !found->loading)
        return found->image;
    Entry &entry = _entries[url];
    if (view && !entry.waiting.contains(view))
        entry.waiting << view;
    // Only the first ask found no entry; later ones during the load just join the waiting views,
    // so one fetch serves them all.
    if (found == _entries.constEnd())
        detach(_load(url, _generation));
    return {};
}

bool RemoteImages::isLoading(const QUrl &url) const
{
    const auto found = _entries.constFind(url);
    return found != _entries.constEnd() && found->loading;
}

QImage RemoteImages::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A format that cannot tell its size without decoding gives an invalid size here and is
    // refused as well.
    const QSize size = reader.size();
    // The header's size is checked before any pixel is decoded.
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A 1024 by 256 picture is kept as 512 by 128; smaller ones are never enlarged.
    if (image.width() > kShownSide || image.height() > kShownSide)
        image = image.scaled(kShownSide, kShownSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QCoro::Task<> RemoteImages::_load(QUrl url, quint64 generation)
{
    QImage image;
    try {
        const HttpResponse response = co_await HttpClient::get(url, {}, kDeadline, kMaxBytes);
        if (response.status == 200)
            image = decode(response.body);
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("Image"), e);
    }
    // Checked before the lookup below, which would otherwise put back an entry that sign-out had
    // cleared, or overwrite one from a newer fetch.
    if (generation != _generation)
        co_return; // signed out meanwhile
    // Looked up only now, since other asks during the co_await may have grown the hash and moved
    // its entries.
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
