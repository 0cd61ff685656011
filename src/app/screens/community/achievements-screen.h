#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/community/trade-recap.h"

namespace talvix {

class LoadStateView;
class TextView;

// The eleven achievements of one exchange connection as a grid of tiles, with how many are unlocked.
// Loads the connection's position history once when opened.
class AchievementsScreen : public QWidget
{
    Q_OBJECT
public:
    AchievementsScreen(QString connectionId, QString title, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    const QList<Achievement> &achievements() const { return _achievements; }

    QCoro::Task<> load();

    // Columns of tiles at most 240 px wide, 12 px apart, in this width.
    static int columns(int width);

private:
    QString _connectionId;
    bool _loading = true;
    QList<Achievement> _achievements;
    TextView *_subtitle;
    LoadStateView *_state;
    QWidget *_grid;
};

} // namespace talvix
