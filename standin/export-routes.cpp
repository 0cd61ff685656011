// Spreadsheet export: a real .xlsx workbook built from the posted columns and rows.

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "routes.h"
#include "stand-in.h"

#include <algorithm>

namespace talvix::standin {

namespace {
constexpr int kMaxSheetName = 31;
// In character units; one very long value would otherwise stretch its column without limit.
constexpr double kMaxColumnWidth = 60;

// Excel refuses these in a sheet name, and names longer than 31 characters.
QByteArray sheetName(const QString &requested)
{
    QString name = requested;
    for (const QChar c : {u':', u'\\', u'/', u'?', u'*', u'[', u']'})
        name.replace(c, QLatin1Char('-'));
    // Cutting before trimming also removes a space left at the cut. The quote loops then only
    // shorten the name, so the limit still holds: "'Q1/Q2'" becomes "Q1-Q2", and a name of nothing
    // but quotes falls back to "Sheet1".
    name = name.left(kMaxSheetName).trimmed();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("Sheet1") : name).toUtf8();
}

// Pointers into the open workbook, which owns them; they are unusable once workbook_close has run.
struct Formats
{
    lxw_format *header;
    lxw_format *currency;
    lxw_format *percent;
    lxw_format *date;
};

// One cell by its column's type; a missing value or an empty text stays blank. Returns the width the
// value needs, in characters.
int writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &type,
              const QJsonValue &value, const Formats &formats)
{
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        return 0;
    bool isNumber = value.isDouble();
    double number = value.toDouble();
    // Numbers posted as strings are parsed too, so "12.5" in a currency column becomes a real
    // number, while "abc" clears isNumber and ends up as text.
    if (value.isString() && type != QLatin1String("text") && type != QLatin1String("date"))
        number = value.toString().toDouble(&isNumber);
    if (type == QLatin1String("date")) {
        // The clock reading is written as posted, with no time zone conversion. A value that does
        // not parse falls through to the text branch below.
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (time.isValid()) {
            const QDate d = time.date();
            const QTime t = time.time();
            lxw_datetime at{d.year(), d.month(),  d.day(),
                            t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
            worksheet_write_datetime(sheet, row, col, &at, formats.date);
            // The date format shows 16 characters, plus one spare.
            return 17;
        }
    } else if (isNumber && type != QLatin1String("text")) {
        if (type == QLatin1String("percent")) {
            // The percent format multiplies by 100 for display, so a posted 12.5 is stored as
            // 0.125 and shows as 12.50%.
            worksheet_write_number(sheet, row, col, number / 100, formats.percent);
            return 10;
        }
        worksheet_write_number(sheet, row, col, number,
                               type == QLatin1String("currency") ? formats.currency : nullptr);
        // An estimate, not the displayed text: 1234.5 gives "1234.50", 7 characters, plus 2 for a
        // currency sign and a separator.
        return int(QString::number(number, 'f', 2).size()) + 2;
    }
    // Fifteen digits keep a number in a text column readable: 1234567 stays so, where the default
    // six would give 1.23457e+06.
    const QString text = value.isString() ? value.toString() : QString::number(number, 'g', 15);
    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    return int(text.size());
}

// The workbook's bytes, or none when it could not be built.
std::optional<QByteArray> workbook(const QString &name, const QJsonArray &columns, const QJsonArray &rows)
{
    // Deleted with its contents on every return, so the bytes must be read before leaving.
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("export.xlsx")));
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        return std::nullopt;
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName(name).constData());
    // The initialisers follow the field order of Formats.
    Formats formats{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
                    workbook_add_format(book)};
    format_set_bold(formats.header);
    format_set_bottom(formats.header, LXW_BORDER_THIN);
    // Two to eight decimals: 1234.5 shows as $1,234.50, and 0.00001234 keeps all its digits.
    format_set_num_format(formats.currency, "$#,##0.00######");
    format_set_num_format(formats.percent, "0.00%");
    format_set_num_format(formats.date, "yyyy-mm-dd hh:mm");

    // Going column by column lets one running maximum set the width. This order relies on the
    // library's default mode, which holds cells in memory; its constant-memory mode needs row
    // order.
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QJsonObject column = columns.at(c).toObject();
        const QString label = column.value(QStringLiteral("label")).toString();
        const QString key = column.value(QStringLiteral("key")).toString();
        const QString type = column.value(QStringLiteral("type")).toString();
        worksheet_write_string(sheet, 0, lxw_col_t(c), label.toUtf8().constData(), formats.header);
        int width = int(label.size());
        // Row 0 holds the labels, so data row r lands on r + 1. A row lacking the key yields an
        // undefined value and a blank cell.
        for (qsizetype r = 0; r < rows.size(); ++r)
            width = std::max(width, writeCell(sheet, lxw_row_t(r + 1), lxw_col_t(c), type,
                                              rows.at(r).toObject().value(key), formats));
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(kMaxColumnWidth, width + 2.0),
                             nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // The header shifts the data down, so the last row index equals rows.size(). Columns must not
    // be empty here, or the last index would be negative; the route checks that.
    worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows.size()), lxw_col_t(columns.size() - 1));
    // Closing writes the file and frees the workbook, so it has to come before the read.
    if (workbook_close(book) != LXW_NO_ERROR)
        return std::nullopt;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
} // namespace

void installExportRoutes(StandIn &standIn)
{
    standIn.authed("POST", QStringLiteral("/api/3001/user/export/xlsx"),
                   [](const RecordedRequest &request, DemoAccount &) {
                       const QJsonObject body = request.body.toObject();
                       const QJsonArray columns = body.value(QStringLiteral("columns")).toArray();
                       const QJsonArray rows = body.value(QStringLiteral("rows")).toArray();
                       // toArray turns a missing value into an empty array, hence the isArray
                       // check: an empty rows array is accepted and gives a sheet with only
                       // headers.
                       if (columns.isEmpty() || !body.value(QStringLiteral("rows")).isArray())
                           return Reply::message(400, QStringLiteral("columns and rows are required"));
                       const std::optional<QByteArray> bytes =
                           workbook(body.value(QStringLiteral("sheetName")).toString(), columns, rows);
                       if (!bytes)
                           return Reply::message(500, QStringLiteral("Could not build the workbook"));
                       return Reply{.status = 200,
                                    .body = *bytes,
                                    .contentType =
                                        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"};
                   });
}

} // namespace talvix::standin
