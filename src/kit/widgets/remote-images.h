#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

class QWidget;

namespace talvix {

// The one loader of pictures from web addresses (asset and exchange icons, avatars). Each address is
// fetched once for the process and shared by every view that shows it; the views that asked repaint when
// it arrives. Only https addresses are fetched (plain http only to a loopback host, the local stand-in),
// a reply above kMaxBytes or a picture above kMaxSide² pixels is refused, and a picture larger than
// kShownSide on a side is kept scaled down. Everything is dropped at sign-out, with the user's avatar.
class RemoteImages : public QObject
{
    Q_OBJECT
public:
    // The largest avatar the service accepts.
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;
    static constexpr int kShownSide = 512;

    static RemoteImages &instance();

    // Whether the address may be fetched at all.
    static bool isFetchable(const QUrl &url);

    // The picture; a null image while it loads or when it cannot be had, so the caller's fallback shows.
    // The first ask of an address starts its fetch; `view`, when given, repaints once it has arrived.
    QImage image(const QUrl &url, QWidget *view = nullptr);
    // A fetch of the address is under way.
    bool isLoading(const QUrl &url) const;

    // Decodes a picture within the limits above; a null image when it is none or too large.
    static QImage decode(const QByteArray &bytes);

private:
    RemoteImages();

    struct Entry
    {
        QImage image;
        bool loading = true;
        QList<QPointer<QWidget>> waiting;
    };

    QCoro::Task<> _load(QUrl url, quint64 generation);

    QHash<QUrl, Entry> _entries;
    quint64 _generation = 0; // bumped at sign-out: fetches from before then are dropped
};

} // namespace talvix
