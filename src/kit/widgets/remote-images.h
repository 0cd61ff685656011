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

// Pictures from web addresses for views that paint many of them (the asset icons of a table's cells): each
// address is fetched once for the process, and the views that asked for it repaint when it arrives.
class RemoteImages : public QObject
{
    Q_OBJECT
public:
    static RemoteImages &instance();

    // The picture; a null image while it loads or when it cannot be had. `view` repaints once it arrives.
    QImage image(const QUrl &url, QWidget *view);

private:
    struct Entry
    {
        QImage image;
        bool loading = true;
        QList<QPointer<QWidget>> waiting;
    };

    QCoro::Task<> _load(QUrl url);

    QHash<QUrl, Entry> _entries;
};

} // namespace talvix
