#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QCoro/QCoroTimer>

#include "core/detach.h"
#include "core/page-cursor.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/export-sample.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/wallets/assets-table.h"
#include "services/shell/currency.h"
#include "services/shell/export.service.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/card.h"
#include "widgets/export-button.h"
#include "widgets/laid-out-texts.h"
#include "widgets/record-table.h"
#include "widgets/scroll-area.h"
#include "widgets/sort-choices.h"
#include "widgets/table-delegate.h"
#include "widgets/table-model.h"
#include "widgets/table-proxy.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

#include <atomic>
#include <memory>

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;
using testing::kExportPath;
using testing::oneColumn;
using testing::oneRow;

namespace {

// A record of a small table: what the mechanism sorts, searches and exports.
struct Coin
{
    QString symbol;
    QString name;
    double price = 0;
};

QList<TableColumn<Coin>> coinColumns()
{
    return {
        {.id = QStringLiteral("symbol"),
         .header = QStringLiteral("Coin"),
         .flex = 2,
         .text = [](const Coin &c) { return c.symbol; },
         .sortKey = [](const Coin &c) { return QVariant(c.symbol); },
         .search = [](const Coin &c) { return c.symbol; },
         .exportAs = ExportColumn{QStringLiteral("symbol"), QStringLiteral("Coin"), QStringLiteral("text")}},
        {.id = QStringLiteral("name"),
         .search = [](const Coin &c) { return c.name; },
         .exportAs = ExportColumn{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("text")},
         .exportValue = [](const Coin &c) { return QJsonValue(c.name); }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 1,
         .alignment = Qt::AlignRight,
         .text = [](const Coin &c) { return QString::number(c.price); },
         .sortKey = [](const Coin &c) { return QVariant(c.price); },
         .exportAs =
             ExportColumn{QStringLiteral("price"), QStringLiteral("Price"), QStringLiteral("currency")},
         .exportValue = [](const Coin &c) { return QJsonValue(c.price); }},
    };
}

// Notes the thread it is freed on: a table's records share one, which goes with the last of them.
struct FreedOn
{
    std::shared_ptr<std::atomic<QThread *>> thread;
    ~FreedOn() { *thread = QThread::currentThread(); }
};

struct Noted
{
    std::shared_ptr<FreedOn> freed;
};

QList<Noted> notedRows(const std::shared_ptr<std::atomic<QThread *>> &freedOn)
{
    return QList<Noted>(TableModel::workerRows, Noted{std::shared_ptr<FreedOn>(new FreedOn{freedOn})});
}

// Coins written "SYMBOL:price".
QList<Coin> coins(const QStringList &written)
{
    QList<Coin> made;
    for (const QString &coin : written)
        made << Coin{coin.section(QLatin1Char(':'), 0, 0), {}, coin.section(QLatin1Char(':'), 1).toDouble()};
    return made;
}

QStringList symbols(const TableView *table)
{
    QStringList shown;
    for (int row = 0; row < table->proxy()->rowCount(); ++row)
        shown << table->proxy()->index(row, 0).data().toString();
    return shown;
}

// One page of coins, as a paged service answers.
using CoinPage = RecordPage<Coin>;
} // namespace

class TablesTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QTemporaryDir _home;
    const int _workerRows = TableModel::workerRows;

    QString downloads() const { return _home.filePath(QStringLiteral("Downloads")); }
    QString documents() const { return _home.filePath(QStringLiteral("Documents")); }

    // An empty page in a window with a navigator, so that toasts have a place.
    QWidget *openPage()
    {
        openWindow({1000, 800});
        _window->setPalette(AppColors::darkTheme());
        return showPage(new QWidget, {1000, 800});
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(
            QLocale(QLocale::English, QLocale::UnitedStates)); // the user's locale sorts texts
        QVERIFY(_home.isValid());
        // Downloads and Documents of a home of this test's own.
        qputenv("HOME", QFile::encodeName(_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), downloads());
        AppToast::lifetime = 60s;
    }

    void init()
    {
        signInAfresh();
        ExportService::timeout = 30s;
        QDir(downloads()).removeRecursively();
        QDir(documents()).removeRecursively();
        QFile::remove(downloads());
    }

    void cleanup()
    {
        TableModel::workerRows = _workerRows;
        QVERIFY(tearDown());
    }

    // A cell's text lands on the very pixels drawText gives it, whether laid out anew or kept from before:
    // cut short, clipped to a short box, right to left and over two lines included.
    void paintLineMatchesDrawText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("rightToLeft");
        const QRectF wide(8.5, 3.25, 200.3, 26);
        QTest::newRow("left") << "64,251.50" << wide << int(Qt::AlignLeft) << false;
        QTest::newRow("right") << "1.23K" << wide << int(Qt::AlignRight) << false;
        QTest::newRow("centre") << "LIMIT · NEW" << wide << int(Qt::AlignHCenter) << false;
        QTest::newRow("cut short") << "A text far too long for the box it is drawn in" << QRectF(4, 2, 90, 26)
                                   << int(Qt::AlignLeft) << false;
        QTest::newRow("box lower than the line")
            << "Wq fjy ÄÉ" << QRectF(0.3, 0.6, 60, 11) << int(Qt::AlignRight) << false;
        QTest::newRow("right to left") << "مرحبا BTC" << wide << int(Qt::AlignLeft) << true;
        QTest::newRow("two lines") << "first\nsecond" << QRectF(5, 0, 120, 40) << int(Qt::AlignRight)
                                   << false;
    }

    void paintLineMatchesDrawText()
    {
        QFETCH(QString, text);
        QFETCH(QRectF, box);
        QFETCH(int, alignment);
        QFETCH(bool, rightToLeft);
        const QFont font = TextView::font(13, QFont::DemiBold);
        const QColor colour(20, 180, 90, 200);
        const auto painted = [&](bool reference) {
            QImage image(240, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LayoutDirectionAuto);
            if (reference) {
                p.setFont(font);
                p.setPen(colour);
                p.drawText(box, alignment | Qt::AlignVCenter,
                           QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
            } else {
                TableDelegate::paintLine(p, box, text, font, colour, Qt::Alignment(alignment));
            }
            return image;
        };
        const QImage reference = painted(true);
        QCOMPARE(painted(false), reference);
        QCOMPARE(painted(false), reference); // the second time from what was laid out
    }

    // A table keeps the texts of its cells itself, so that they go with it rather than stay behind in the set
    // other views share.
    void tableKeepsTheTextsOfItsCells()
    {
        const qsizetype shared = LaidOutTexts::current().size();
        {
            RecordTable<Coin> table(coinColumns());
            table.setRows({{QStringLiteral("ZQX"), QStringLiteral("Only here"), 123.25}});
            table.resize(400, 200);
            table.show();
            QVERIFY(QTest::qWaitForWindowExposed(&table));
            const QImage drawn = table.grab().toImage();
            QVERIFY(!drawn.isNull());
        }
        QCOMPARE(LaidOutTexts::current().size(), shared);

        QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        TableDelegate::paintLine(p, QRectF(0, 0, 200, 30), QStringLiteral("drawn outside any table"),
                                 TableDelegate::cellFont(), Qt::black, Qt::AlignLeft);
        QCOMPARE(LaidOutTexts::current().size(), shared + 1);
    }

    // A card far taller than a window shows the same outline wherever it is painted, cut or not.
    void tallCardOutline_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("pixelRatio");
        QTest::newRow("its top") << 0 << 900 << 1.0;
        QTest::newRow("its middle") << 2500 << 700 << 1.0;
        QTest::newRow("its bottom") << 5300 << 700 << 1.0;
        QTest::newRow("a few rows, twice as dense") << 3 << 40 << 2.0;
        QTest::newRow("all of it") << 0 << 6000 << 1.0;
    }

    void tallCardOutline()
    {
        QFETCH(int, top);
        QFETCH(int, rows);
        QFETCH(qreal, pixelRatio);
        class Outline : public QWidget
        {
        public:
            explicit Outline(bool whole) : _whole(whole) { resize(1200, 6000); }

        protected:
            void paintEvent(QPaintEvent *) override
            {
                if (!_whole) {
                    paintCard(this);
                    return;
                }
                const AppColors colors = AppColors::of(this);
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(colors.text(0.06), 1));
                p.setBrush(colors.surface());
                p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
            }

        private:
            bool _whole;
        };
        const auto painted = [&](bool whole) {
            Outline card(whole);
            QImage image(QSize(1210, rows + 10) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(pixelRatio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            card.render(&p, QPoint(5, 5 - top), QRegion(0, top, 1200, rows));
            return image;
        };
        QCOMPARE(painted(false), painted(true));
    }

    // The button runs one export at a time, names only the file in its toast, and says nothing when it was
    // closed meanwhile (the file is written all the same).
    void exportButton()
    {
        QWidget *page = openPage();
        int runs = 0;
        auto *button = new ExportButton(
            [&runs] {
                ++runs;
                return ExportService().exportXlsx(oneColumn(), testing::rowsOf(oneRow()), QStringLiteral("S"),
                                                  QStringLiteral("talvix-my-assets"));
            },
            17, page);
        button->show();
        QVERIFY(QFile::exists(downloads()) == false);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isBusy());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!button->isBusy());
        QCOMPARE(runs, 1);
        QCOMPARE(toastText(), QStringLiteral("Saved to Downloads: talvix-my-assets.xlsx"));

        await(button->tap());
        QCOMPARE(toastText(), QStringLiteral("Saved to Downloads: talvix-my-assets-1.xlsx"));

        _service.override("POST", kExportPath, Reply{.status = 200, .body = "PK", .delay = 200ms});
        QTest::mouseClick(button, Qt::LeftButton);
        delete button;
        QTRY_VERIFY(QFile::exists(downloads() + QStringLiteral("/talvix-my-assets-2.xlsx")));
        QCOMPARE(toastText(), QStringLiteral("Saved to Downloads: talvix-my-assets-1.xlsx"));
    }

    void searchFieldClear()
    {
        TableSearchField field(QStringLiteral("Search assets"), 180);
        QSignalSpy changes(&field, &TableSearchField::changed);
        field.show();
        QTest::keyClicks(field.edit(), QStringLiteral("et"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toString(), QStringLiteral("et"));
        auto *clear = field.findChild<QAbstractButton *>(QStringLiteral("tableSearchClear"));
        QVERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.last().first().toString(), QString());
        QVERIFY(field.text().isEmpty());
        QVERIFY(!clear->isVisible());
    }

    // Text a screen reader sets through the field's accessible interface searches as typed text does; the
    // screen's own setText does not search again.
    void searchFieldBySetText()
    {
        TableSearchField field(QStringLiteral("Search assets"), 180);
        QSignalSpy changes(&field, &TableSearchField::changed);
        field.show();
        QAccessible::queryAccessibleInterface(field.edit())
            ->setText(QAccessible::Value, QStringLiteral("eth"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().first().toString(), QStringLiteral("eth"));
        QVERIFY(field.findChild<QAbstractButton *>(QStringLiteral("tableSearchClear"))->isVisible());
        field.setText(QStringLiteral("btc"));
        QCOMPARE(changes.size(), 1);
    }

    // A row that opens has an action that opens it, on every cell without an action of its own; a cell
    // with one runs it on its action, Enter and Space.
    void rowAndCellActions()
    {
        RecordTable<Coin> table(coinColumns());
        table.setRows({{QStringLiteral("ETH"), QStringLiteral("Ethereum"), 3000},
                       {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), 60000}});
        QStringList copied;
        table.setCellAction(QStringLiteral("price"), QStringLiteral("Copy price"),
                            [&copied](const Coin &coin) { copied << coin.symbol; });
        table.setRowAction(QStringLiteral("Open chart"));
        QSignalSpy opened(&table, &QAbstractItemView::activated);
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QAccessibleTableInterface *grid = QAccessible::queryAccessibleInterface(&table)->tableInterface();

        QAccessibleActionInterface *symbol = grid->cellAt(1, 0)->actionInterface();
        QVERIFY(symbol->actionNames().contains(QStringLiteral("Open chart")));
        symbol->doAction(QStringLiteral("Open chart"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(table.rowAt(opened.first().first().toModelIndex()).symbol, QStringLiteral("BTC"));
        QAccessibleActionInterface *price = grid->cellAt(0, 1)->actionInterface();
        QVERIFY(!price->actionNames().contains(QStringLiteral("Open chart")));
        price->doAction(QStringLiteral("Copy price"));
        QCOMPARE(copied, QStringList{QStringLiteral("ETH")});

        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            table.setFocus();
            table.setCurrentIndex(table.model()->index(1, 1));
            QTest::keyClick(&table, key);
        }
        QCOMPARE(copied, (QStringList{QStringLiteral("ETH"), QStringLiteral("BTC"), QStringLiteral("BTC")}));
        QCOMPARE(opened.size(), 1);
    }

    // A button-like cell offers the press action first, as a button does, described by what it does; a tool
    // that presses a control's first action runs the cell's own.
    void buttonCellsPressFirst()
    {
        RecordTable<Coin> table(coinColumns());
        table.setRows({{QStringLiteral("ETH"), QStringLiteral("Ethereum"), 3000}});
        QStringList copied;
        table.setCellAction(QStringLiteral("price"), QStringLiteral("Copy price"),
                            [&copied](const Coin &coin) { copied << coin.symbol; });
        table.setRowAction(QStringLiteral("Open chart"));
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QAccessibleTableInterface *grid = QAccessible::queryAccessibleInterface(&table)->tableInterface();
        QAccessibleActionInterface *price = grid->cellAt(0, 1)->actionInterface();
        QCOMPARE(price->actionNames().value(0), QAccessibleActionInterface::pressAction());
        QCOMPARE(price->localizedActionDescription(QAccessibleActionInterface::pressAction()),
                 QStringLiteral("Copy price"));
        QCOMPARE(price->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList{QStringLiteral("Return")});
        price->doAction(price->actionNames().constFirst());
        QCOMPARE(copied, QStringList{QStringLiteral("ETH")});
        // A cell that opens its row is no button: its first action is the row's.
        QCOMPARE(grid->cellAt(0, 0)->actionInterface()->actionNames().value(0), QStringLiteral("Open chart"));
    }

    // Numbers sort by value, texts by the user's locale without regard to case; equal keys keep the model's
    // order both ways; a caption tap turns the sorted column round and starts another from the highest.
    void sortAndSearch()
    {
        RecordTable<Coin> table(coinColumns());
        table.setRows({{QStringLiteral("eth"), QStringLiteral("Ethereum"), 3000},
                       {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), 60000},
                       {QStringLiteral("usdt"), QStringLiteral("Tether"), 1},
                       {QStringLiteral("USDC"), QStringLiteral("USD Coin"), 1},
                       {QStringLiteral("Äpfel"), QStringLiteral("Apple coin"), 2}});
        QCOMPARE(symbols(&table), (QStringList{"eth", "BTC", "usdt", "USDC", "Äpfel"}));
        table.sortBy(QStringLiteral("symbol"), Qt::AscendingOrder);
        QCOMPARE(symbols(&table), (QStringList{"Äpfel", "BTC", "eth", "USDC", "usdt"}));
        table.toggleSort(table.tableModel()->columnOf(QStringLiteral("price")));
        QCOMPARE(symbols(&table), (QStringList{"BTC", "eth", "Äpfel", "usdt", "USDC"}));
        table.toggleSort(table.tableModel()->columnOf(QStringLiteral("price")));
        QCOMPARE(symbols(&table), (QStringList{"usdt", "USDC", "Äpfel", "eth", "BTC"}));

        table.setQuery(QStringLiteral("  COIN ")); // the name is searched, though not shown
        QCOMPARE(symbols(&table), (QStringList{"USDC", "Äpfel", "BTC"}));
        table.setQuery(QStringLiteral("   "));
        QCOMPARE(table.shownRowCount(), 5);
        table.setQuery(QStringLiteral("1")); // the price is shown, but not searched
        QCOMPARE(table.shownRowCount(), 0);

        table.setQuery(QStringLiteral("us"));
        const QList<QJsonObject> rows = table.exportRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first(), (QJsonObject{{"symbol", "usdt"}, {"name", "Tether"}, {"price", 1}}));
        QCOMPARE(table.tableModel()->exportColumns().size(), 3);
        QCOMPARE(table.tableModel()->columnCount(), 2); // the name is not shown
    }

    // A keyed table changes in place: the selected and the current row stay on their record wherever it
    // moves, no reset reaches the view, and the search and the sort read the new values. A large table does
    // the same in one step once a worker worked the rows out, showing the rows it held until then.
    void keyedUpdate_data()
    {
        QTest::addColumn<bool>("inWorker");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("view"); // "": the order given; "by price": highest first; else a search
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("stillSelected"); // empty: no row is selected

        const QStringList three{"BTC:60000", "ETH:3000", "SOL:150"};
        const auto add = [&three](const char *name, const QStringList &after, const QString &view,
                                  const QString &selected, const QStringList &shown, const QString &still) {
            for (const bool inWorker : {false, true})
                QTest::addRow("%s%s", name, inWorker ? ", in a worker" : "")
                    << inWorker << three << after << view << selected << shown << still;
        };
        add("a row changed", {"BTC:60000", "ETH:3100", "SOL:150"}, "", "ETH", {"BTC", "ETH", "SOL"}, "ETH");
        add("rows added", {"ADA:1", "BTC:60000", "DOT:5", "XRP:2", "ETH:3000", "SOL:150", "TRX:1"}, "", "ETH",
            {"ADA", "BTC", "DOT", "XRP", "ETH", "SOL", "TRX"}, "ETH");
        add("rows removed", {"ETH:3000"}, "", "ETH", {"ETH"}, "ETH");
        // As in any list, the row after a removed selected one takes its place.
        add("the selected row removed", {"BTC:60000", "SOL:150"}, "", "ETH", {"BTC", "SOL"}, "SOL");
        add("reordered", {"SOL:150", "ETH:3000", "BTC:60000"}, "", "BTC", {"SOL", "ETH", "BTC"}, "BTC");
        add("reordered, added and removed", {"SOL:150", "ADA:1", "BTC:60000"}, "", "BTC",
            {"SOL", "ADA", "BTC"}, "BTC");
        add("reordered while searching", {"ETH:3000", "SOL:150", "BTC:60000"}, "e", "ETH", {"ETH"}, "ETH");
        add("every row replaced", {"ADA:1", "DOT:5"}, "", "ETH", {"ADA", "DOT"}, "");
        add("a change moves the sorted row", {"BTC:60000", "ETH:3000", "SOL:90000"}, "by price", "SOL",
            {"SOL", "BTC", "ETH"}, "SOL");
        add("sorted, a row added above the selected", {"BTC:60000", "ETH:3000", "SOL:150", "XBT:70000"},
            "by price", "BTC", {"XBT", "BTC", "ETH", "SOL"}, "BTC");
        add("a key given twice", {"BTC:1", "ETH:3000", "BTC:60000"}, "", "BTC", {"BTC", "ETH", "BTC"}, "BTC");
    }

    void keyedUpdate()
    {
        QFETCH(bool, inWorker);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, view);
        QFETCH(QString, selected);
        if (inWorker)
            TableModel::workerRows = 1;
        RecordTable<Coin> table(coinColumns());
        table.setKey([](const Coin &c) { return c.symbol; });
        table.setRows(coins(before));
        if (view == QLatin1String("by price"))
            table.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
        else
            table.setQuery(view);
        QTRY_VERIFY(!table.isArranging());
        table.resize(400, 300);
        table.show();
        const QModelIndex chosen = table.model()->index(int(symbols(&table).indexOf(selected)), 0);
        table.selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        QSignalSpy modelResets(table.tableModel(), &QAbstractItemModel::modelReset);
        QSignalSpy viewResets(table.model(), &QAbstractItemModel::modelReset);
        const QStringList held = symbols(&table);

        table.setRows(coins(after));

        QCOMPARE(table.isTakingRows(), inWorker);
        if (inWorker)
            QCOMPARE(symbols(&table), held); // until the worker is done
        QTRY_VERIFY(!table.isArranging());
        QCOMPARE(modelResets.count(), 0);
        QCOMPARE(viewResets.count(), 0);
        QTEST(symbols(&table), "shown");
        const auto recordAt = [&table](const QModelIndex &index) {
            return index.isValid() ? table.rowAt(index).symbol : QString();
        };
        const QModelIndexList selection = table.selectionModel()->selectedRows();
        QTEST(selection.size() == 1 ? recordAt(selection.first()) : QString(), "stillSelected");
        QFETCH(QString, stillSelected);
        if (!stillSelected.isEmpty())
            QCOMPARE(recordAt(table.currentIndex()), stillSelected);
        for (int row = 0; row < table.model()->rowCount(); ++row) {
            const Coin &coin = table.rowAt(table.model()->index(row, 0));
            QCOMPARE(table.model()->index(row, 1).data().toString(), QString::number(coin.price));
        }

        // The worked-out keys follow the rows: the sort by price and a search give what the new rows hold.
        QList<Coin> expected = coins(after);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Coin &a, const Coin &b) { return a.price < b.price; });
        QStringList byPrice;
        for (const Coin &coin : expected)
            byPrice << coin.symbol;
        table.setQuery({});
        table.sortBy(QStringLiteral("price"), Qt::AscendingOrder);
        QTRY_VERIFY(!table.isArranging());
        QCOMPARE(symbols(&table), byPrice);
        table.setQuery(expected.last().symbol);
        QTRY_VERIFY(!table.isArranging());
        QCOMPARE(symbols(&table).first(), expected.last().symbol);
    }

    // What a worker works out for a large table shows in one step, as last asked for: until then the table
    // shows what it held, and a result that changes asked for meanwhile made late never shows.
    void largeTableShowsTheLastAsked_data()
    {
        QTest::addColumn<QStringList>(
            "steps"); // "set" or "append" followed by coins, "sort" by price, or "search"
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("rows given twice")
            << QStringList{"set SOL:3", "set ADA:1 DOT:5"} << QStringList{"ADA", "DOT"};
        QTest::newRow("rows appended")
            << QStringList{"append SOL:3", "append ADA:1"} << QStringList{"BTC", "ETH", "SOL", "ADA"};
        QTest::newRow("rows appended to rows given")
            << QStringList{"set SOL:3", "append ADA:1"} << QStringList{"SOL", "ADA"};
        QTest::newRow("rows given after rows appended")
            << QStringList{"append SOL:3", "set ADA:1"} << QStringList{"ADA"};
        QTest::newRow("sorted, then searched")
            << QStringList{"sort descending", "search t"} << QStringList{"ETH", "BTC"};
        QTest::newRow("rows given, then sorted")
            << QStringList{"set ADA:1 DOT:5 XRP:2", "sort descending"} << QStringList{"DOT", "XRP", "ADA"};
        QTest::newRow("sorted both ways, searched and searched again")
            << QStringList{"sort descending", "search e", "sort ascending", "search "}
            << QStringList{"BTC", "ETH"};
    }

    void largeTableShowsTheLastAsked()
    {
        QFETCH(QStringList, steps);
        TableModel::workerRows = 1;
        RecordTable<Coin> table(coinColumns());
        table.setKey([](const Coin &c) { return c.symbol; });
        table.setRows(coins({"BTC:1", "ETH:2"}));
        QVERIFY(table.isTakingRows());
        QCOMPARE(symbols(&table), QStringList());
        QTRY_VERIFY(!table.isArranging());
        QCOMPARE(symbols(&table), (QStringList{"BTC", "ETH"}));
        QStringList seen;
        connect(&table, &TableView::arranged, &table,
                [&] { seen << symbols(&table).join(QLatin1Char(' ')); });

        for (const QString &step : std::as_const(steps)) {
            const QString what = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (what == QLatin1String("set"))
                table.setRows(coins(rest.split(QLatin1Char(' '))));
            else if (what == QLatin1String("append"))
                table.appendRows(coins(rest.split(QLatin1Char(' '))));
            else if (what == QLatin1String("sort"))
                table.sortBy(QStringLiteral("price"),
                             rest == QLatin1String("ascending") ? Qt::AscendingOrder : Qt::DescendingOrder);
            else
                table.setQuery(rest);
        }
        QVERIFY(table.isArranging());
        QCOMPARE(symbols(&table), (QStringList{"BTC", "ETH"}));
        QTRY_VERIFY(!table.isArranging());
        QTEST(symbols(&table), "shown");
        QCOMPARE(seen, QStringList{symbols(&table).join(QLatin1Char(' '))});
    }

    // A large table's records are freed in a worker, not on the UI thread, whether the table goes or takes
    // new rows: freeing them all grows with the data.
    void largeTableFreesItsRowsInAWorker_data()
    {
        QTest::addColumn<bool>("tableGoes");
        QTest::newRow("the table goes") << true;
        QTest::newRow("new rows taken") << false;
    }

    void largeTableFreesItsRowsInAWorker()
    {
        QFETCH(bool, tableGoes);
        const QList<TableColumn<Noted>> columns{
            {.id = QStringLiteral("n"), .header = QStringLiteral("N"), .flex = 1, .text = [](const Noted &) {
                 return QStringLiteral("n");
             }}};
        const auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
        auto *table = new RecordTable<Noted>(columns);
        table->setRows(notedRows(freedOn));
        QTRY_VERIFY(!table->isArranging());
        QCOMPARE(table->shownRowCount(), TableModel::workerRows);
        QVERIFY(!freedOn->load());

        const auto other = std::make_shared<std::atomic<QThread *>>(nullptr);
        if (tableGoes) {
            delete table;
            table = nullptr;
        } else {
            table->setRows(notedRows(other));
            QTRY_VERIFY(!table->isArranging());
        }
        QTRY_VERIFY(freedOn->load());
        QVERIFY(freedOn->load() != QThread::currentThread());
        delete table;
    }

    // A sort or a search of a large table, worked out in a worker, leaves the user's row where the user left
    // it: the current and the selected row stay on their record, and the page does not scroll.
    void largeTableKeepsTheUsersRow()
    {
        QWidget *page = openPage();
        auto *area = new ScrollArea(page);
        area->setWidgetResizable(true);
        area->resize(page->size());
        auto *table = new RecordTable<Coin>(coinColumns());
        area->setWidget(table);
        area->show();
        QList<Coin> rows;
        for (int i = 0; i < TableModel::workerRows + 500; ++i)
            rows << Coin{
                QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), {}, double((i * 7919) % 6007)};
        table->setRows(rows);
        QTRY_VERIFY(!table->isArranging());
        QCOMPARE(table->shownRowCount(), int(rows.size()));
        const QModelIndex chosen = table->model()->index(2400, 0);
        const QString record = table->rowAt(chosen).symbol;
        table->setFocus();
        table->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        area->ensureVisible(0, table->visualRect(chosen).center().y() + table->horizontalHeader()->height());
        const int scrolled = area->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
        const auto userRow = [table, &record, area, scrolled] {
            const QModelIndexList selected = table->selectionModel()->selectedRows();
            return table->rowAt(table->currentIndex()).symbol == record && selected.size() == 1 &&
                   table->rowAt(selected.first()).symbol == record &&
                   area->verticalScrollBar()->value() == scrolled;
        };

        table->sortBy(QStringLiteral("price"), Qt::AscendingOrder);
        QVERIFY(table->isArranging());
        QVERIFY(userRow());
        QTRY_VERIFY(!table->isArranging());
        QVERIFY(table->currentIndex().row() != 2400); // the record moved
        QVERIFY(userRow());

        table->setQuery(record.left(4)); // "C024": a hundred rows, the user's among them
        QTRY_VERIFY(!table->isArranging());
        QCOMPARE(table->shownRowCount(), 100);
        QCOMPARE(table->rowAt(table->currentIndex()).symbol, record);
        QCOMPARE(resets.count(), 0);
    }

    // A sort menu over a table: a chosen order sorts the table, a header sort makes its order current, and
    // neither an unknown key nor a header order the menu does not offer moves the current one.
    void sortChoices_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: the header sorts by `column` and `order`
        QTest::addColumn<QString>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("label");

        QTest::newRow("chosen") << "cheap"
                                << "price" << Qt::AscendingOrder << true << "cheap"
                                << "Price: low → high";
        QTest::newRow("unknown key") << "nope"
                                     << "price" << Qt::DescendingOrder << false << "dear"
                                     << "Price: high → low";
        QTest::newRow("header, offered") << QString() << "symbol" << Qt::AscendingOrder << true << "az"
                                         << "Coin (A→Z)";
        QTest::newRow("header, not offered")
            << QString() << "symbol" << Qt::DescendingOrder << false << "dear"
            << "Price: high → low";
    }

    void sortChoices()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(bool, matched);
        QFETCH(QString, current);
        QFETCH(QString, label);

        RecordTable<Coin> table(coinColumns());
        SortChoices sorts({{QStringLiteral("cheap"), QStringLiteral("Price: low → high"),
                            QStringLiteral("price"), Qt::AscendingOrder},
                           {QStringLiteral("dear"), QStringLiteral("Price: high → low"),
                            QStringLiteral("price"), Qt::DescendingOrder},
                           {QStringLiteral("az"), QStringLiteral("Coin (A→Z)"), QStringLiteral("symbol"),
                            Qt::AscendingOrder}},
                          QStringLiteral("cheap"));
        QVERIFY(sorts.sort(&table, QStringLiteral("dear")));
        if (chosen.isEmpty()) {
            table.sortBy(column, order);
            QCOMPARE(sorts.follow(&table), matched);
        } else {
            QCOMPARE(sorts.sort(&table, chosen), matched);
        }
        QCOMPARE(table.sortColumnId(), column);
        QCOMPARE(table.sortOrder(), order);
        QCOMPARE(sorts.current().toString(), current);
        QCOMPARE(sorts.label(), label);
        QStringList selected;
        for (const Choice &entry : sorts.menu()) {
            if (entry.selected)
                selected << entry.value.toString();
        }
        QCOMPARE(selected, QStringList{current});
    }

    // Rows added later take their sorted place; a reload started meanwhile drops a "Load more" under way.
    void pager()
    {
        RecordTable<Coin> table(coinColumns());
        table.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
        table.setRows({{QStringLiteral("A"), {}, 5}});
        int fetched = 0;
        int answered = 0;
        const auto fetch = [&fetched, &answered](int page) -> QCoro::Task<ApiResult<CoinPage>> {
            ++fetched;
            co_await QCoro::sleepFor(50ms);
            ++answered;
            const CoinPage result{{{QStringLiteral("P%1").arg(page), {}, double(page * 10)}}, 3, page, 3};
            co_return result;
        };
        PageCursor<Coin> pager(fetch, [&table](const QList<Coin> &rows) { table.appendRows(rows); });
        pager.tookFirst({{}, 3, 1, 3});
        await(pager.more());
        QCOMPARE(symbols(&table), (QStringList{"P2", "A"}));
        QCOMPARE(pager.page(), 2);

        detach(pager.more());
        QVERIFY(pager.isLoadingMore());
        detach(pager.more()); // one at a time
        QCOMPARE(fetched, 2);
        const ApiResult<CoinPage> first = await(pager.first()); // a reload: its first page
        QVERIFY(first.ok());
        QTRY_COMPARE(answered, 3); // the dropped page came
        QCOMPARE(fetched, 3);
        QCOMPARE(symbols(&table), (QStringList{"P2", "A"}));
        QCOMPARE(pager.page(), 2);
        QVERIFY(!pager.isLoadingMore());

        await(pager.more());
        QCOMPARE(pager.page(), 3);
        QVERIFY(!pager.hasMore());
        await(pager.more());
        QCOMPARE(fetched, 4);
    }

    // A screen reader finds the table, its captions and each row's cells.
    void tableIsReadAsATable()
    {
        RecordTable<Coin> table(coinColumns());
        table.setAccessibleName(QStringLiteral("Coins"));
        table.setRows({{QStringLiteral("ETH"), QStringLiteral("Ethereum"), 3000},
                       {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), 60000}});
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QList<testing::AccessibleNode> tree = testing::accessibleTree(&table);
        const auto has = [&tree](QAccessible::Role role, const QString &name) {
            return std::any_of(tree.cbegin(), tree.cend(), [&](const testing::AccessibleNode &node) {
                return node.role == role && node.name == name;
            });
        };
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&table);
        QCOMPARE(root->role(), QAccessible::Table);
        QAccessibleTableInterface *grid = root->tableInterface();
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->columnDescription(1), QStringLiteral("Price"));
        QCOMPARE(grid->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("BTC"));
        QCOMPARE(grid->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("3000"));
        QVERIFY(has(QAccessible::ColumnHeader, QStringLiteral("Coin")));
        QVERIFY(has(QAccessible::Cell, QStringLiteral("60000")));
    }

    // A table on a page that is not shown (another tab) has nothing a screen reader may read as on screen,
    // and its cells show again with the page.
    void hiddenTableShowsNoCell()
    {
        QWidget window;
        auto *page = new QWidget(&window);
        auto *table = new RecordTable<Coin>(coinColumns(), page);
        table->setRows({{QStringLiteral("ETH"), QStringLiteral("Ethereum"), 3000}});
        table->resize(400, 200);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shownCells = [&window] {
            QStringList cells;
            for (const testing::AccessibleNode &node : testing::accessibleTree(&window)) {
                if ((node.role == QAccessible::Cell || node.role == QAccessible::ColumnHeader) &&
                    !node.state.invisible)
                    cells << node.name;
            }
            return cells;
        };
        QCOMPARE(shownCells(), (QStringList{"Coin", "Price", "ETH", "3000"}));
        page->hide();
        QCOMPARE(shownCells(), QStringList());
        page->show();
        QCOMPARE(shownCells(), (QStringList{"Coin", "Price", "ETH", "3000"}));
    }
};

TALVIX_TEST(TablesTest);
#include "tables-test.moc"
