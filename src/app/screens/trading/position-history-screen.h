#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"
#include "services/shell/export.service.h"
#include "services/trading/history-store.h"
#include "services/trading/journal.service.h"
#include "services/trading/trade-history.h"
#include "widgets/record-table.h"
#include "widgets/sort-choices.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class CentredColumn;
class DropDownButton;
class ExportButton;
class LoadStateView;
class TableSearchField;
class TextView;

// Every position the service has tracked on one exchange connection, open and closed, newest first unless
// sorted otherwise: searched by symbol, side and status, exported as shown, a position's chart opened under
// it with a tap, and each trade's journal note opened from its row. Takes the connection's history when
// opened, from the store while fresh (HistoryStore), and each later one; loads anew by its refresh.
class PositionHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PositionHistoryScreen(ExchangeConnection connection, QWidget *parent = nullptr);

    const std::optional<QList<PositionHistoryEntry>> &entries() const { return _entries; }
    const JournalService::Journal &journal() const { return _journal; }
    // The last read of the journal failed: notes cannot be opened until a reload reads it.
    bool journalFailed() const { return _journalFailed; }
    QString sortKey() const { return _sorts.current().toString(); }
    RecordTable<PositionHistoryEntry> *table() const { return _table; }

    // Loads the history anew, whatever was loaded for the views of the connection a moment ago.
    QCoro::Task<> load();
    QCoro::Task<ExportResult> exportHistory() const;
    // "recent", "oldest", "pnl_desc" or "pnl_asc".
    void sortBy(const QString &key);
    void toggleChart(const PositionHistoryEntry &entry);
    QCoro::Task<> openJournal(PositionHistoryEntry entry);

    // The row's key for its chart: the id, else the symbol and the open time.
    static QString keyOf(const PositionHistoryEntry &entry);
    // The open time in milliseconds since the epoch; 0 without one.
    static qint64 openTs(const PositionHistoryEntry &entry);
    // Long only for "buy" and "long" exactly as the service sends them.
    static bool isLong(const PositionHistoryEntry &entry);
    // "2024-03-05 09:07" in local time; "—" for none.
    static QString fmtDate(const std::optional<QDateTime> &time);
    // " · 59m", " · 47h", " · 2d"; empty without both times.
    static QString duration(const PositionHistoryEntry &entry);
    // The two lines of a row's times: "Opened …" over "still open", or the open time over "→ ", the close
    // time and the holding time.
    static QPair<QString, QString> dateLines(const PositionHistoryEntry &entry);
    // The same on one line: "Opened … · still open", or the open and close times with the holding time.
    static QString dateLine(const PositionHistoryEntry &entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildList();
    QList<TableColumn<PositionHistoryEntry>> _columns();
    void _refresh();
    void _applyCompact();
    void _showSort();
    bool _hasNote(const PositionHistoryEntry &entry) const;
    void _apply(const TradeHistory &loaded);

    ExchangeConnection _connection;
    std::optional<QList<PositionHistoryEntry>> _entries;
    JournalService::Journal _journal;
    bool _journalFailed = false;
    std::optional<QString> _expandedKey;
    SortChoices _sorts;
    HistoryLoad<TradeHistory> _history{_connection.id,
                                       [](QCoro::Task<ApiResult<TradeHistory>> answer) { return answer; },
                                       [this](const TradeHistory &loaded) { _apply(loaded); }};
    bool _compact = false;

    CentredColumn *_bar;
    TextView *_title;
    ExportButton *_exportButton;
    LoadStateView *_state;
    TextView *_count;
    DropDownButton *_sort;
    TableSearchField *_search;
    RecordTable<PositionHistoryEntry> *_table;
    TextView *_noMatch;
};

} // namespace talvix
