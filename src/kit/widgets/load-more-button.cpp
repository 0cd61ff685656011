#include "load-more-button.h"

#include <QTimer>

#include "core/page-cursor.h"
#include "widgets/accessible-alerts.h"
#include "widgets/focus-in-view.h"

namespace talvix {

LoadMoreButton::LoadMoreButton(PageCursorBase *cursor, QWidget *parent)
    : TextButton(QStringLiteral("Load more"), QStringLiteral("arrow_downward"), Style::tinted, parent),
      _cursor(cursor)
{
    setObjectName(QStringLiteral("loadMoreButton"));
    connect(this, &QAbstractButton::clicked, cursor, &PageCursorBase::loadMore);
    connect(cursor, &PageCursorBase::changed, this, &LoadMoreButton::_follow);
    // The entries come in above the button, where the reader is not.
    connect(cursor, &PageCursorBase::arrived, this,
            [this](int count) { AccessibleAlerts::say(this, arrivedText(count)); });
    _follow();
}

QString LoadMoreButton::arrivedText(int count)
{
    if (count <= 0)
        return QStringLiteral("No more entries came");
    return count == 1 ? QStringLiteral("1 more entry loaded")
                      : QStringLiteral("%1 more entries loaded").arg(count);
}

void LoadMoreButton::_follow()
{
    // Not placed yet, it is only marked hidden: shown, it would open a window of its own.
    if (parentWidget() || !_cursor->hasMore())
        setVisible(_cursor->hasMore());
    setBusy(_cursor->isLoadingMore(), QStringLiteral("Loading…"));
    // The page came in above it and pushed it down: it stays in view for the next tap.
    if (hasFocus())
        QTimer::singleShot(0, this, [this] { keepInView(this); });
}

} // namespace talvix
