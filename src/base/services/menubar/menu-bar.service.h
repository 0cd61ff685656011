#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "core/figure.h"
#include "core/newest-load.h"
#include "platform/menu-bar-item.h"
#include "services/exchange/exchange-models.h"

#include <functional>
#include <optional>

namespace talvix {

class Poller;

// The menu-bar status item: the watched portfolio's total in its title with the direction's dot, a menu
// with the change (or why the total is not known, and "Retry"), a one-week sparkline, the top holdings, the
// source switch and the app's commands. Where the desktop shows it, it is the user's way back into the hidden
// window and the only way to quit (elsewhere the command palette offers "Quit Talvix").
class MenuBarService : public QObject
{
    Q_OBJECT
public:
    // One holding row of the menu.
    struct TopRow
    {
        std::optional<double> changePct;
        QString symbol;
        double valueUsd = 0;
    };

    static MenuBarService &instance();

    QCoro::Task<> start();
    // Reloads the watched portfolio at once.
    QCoro::Task<> refresh();
    QCoro::Task<> showWindow();
    QCoro::Task<> hideWindow();
    void onTrayMenuItemClick(const QString &key);
    // "Quit Talvix": quits once the quit check agrees.
    QCoro::Task<> quit();
    // Asked before "Quit Talvix" quits; quits only on true.
    void setQuitCheck(std::function<QCoro::Task<bool>()> check) { _quitCheck = std::move(check); }

    // How often the figures reload (30 s; tests shorten it).
    void setRefreshInterval(std::chrono::milliseconds interval);

    // The watched source's total: none before its first answer, unknown (and why) while none came.
    const std::optional<Figure> &figure() const { return _figure; }
    std::optional<double> total() const { return _figure ? _figure->value() : std::nullopt; }
    QString source() const { return _source; }
    const QList<MenuItem> &menu() const { return _menu; }

    // "▁▂▃▄▅▆▇█" levels of at most 20 of the values, evenly picked.
    static QString sparkline(const QList<double> &values);
    // The money text of a title, with the trend's dot when there is one.
    static QString trayTitle(double value, std::optional<bool> trend);
    // The shown value on tick `tick` of 16 of a title animation from `start` to `target`.
    static double titleStep(double start, double target, int tick);

private:
    MenuBarService();

    QCoro::Task<> _update();
    void _buildMenu();
    void _animateTitleTo(double target);
    QCoro::Task<> _switchSource(QString source);
    void _onCurrencyChanged();
    // Everything of the signed-in account, its connections included: only at its sign-out.
    void _clear();
    // The figures and the title; the menu is built by the caller.
    void _clearFigures();

    bool _started = false;
    std::function<QCoro::Task<bool>()> _quitCheck;
    std::optional<Figure> _figure;
    std::optional<double> _changePercent;
    std::optional<bool> _trend;
    QList<TopRow> _topRows;
    QString _sparkline;
    bool _onChain = true;
    QString _source = QStringLiteral("onchain");
    QList<ExchangeConnection> _connections;
    QList<MenuItem> _menu;
    QTimer _titleTimer;
    double _titleFrom = 0;
    double _titleTo = 0;
    int _titleTick = 0;
    Poller *_poller = nullptr;
    NewestLoad _loads;
};

} // namespace talvix
