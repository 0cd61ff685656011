#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/export-column.h"

#include <chrono>
#include <functional>
#include <optional>

namespace talvix {

// The outcome of one export: the saved file's full path, or the text that says why there is none.
struct ExportResult
{
    std::optional<QString> error;
    std::optional<QString> path;

    static ExportResult ok(QString path) { return {std::nullopt, std::move(path)}; }
    static ExportResult fail(QString error) { return {std::move(error), std::nullopt}; }
    bool succeeded() const { return !error; }
};

// Spreadsheet export of a table: the service builds the workbook from the columns and rows, and the app
// saves its bytes into the Downloads folder (Documents when there is none). A saved file never replaces
// one that exists: the name takes the next free counter. Every failure comes back as a result.
class ExportService
{
public:
    // The rows of an export, made a row at a time by whichever thread runs it: it holds its own copy of
    // what it reads.
    using ExportRows = talvix::ExportRows;

    // Rows hold a value under each column's key: numbers as numbers, money in US dollars, percentages as
    // percent figures, dates as ISO-8601 text, "" where a value is missing.
    QCoro::Task<ExportResult> exportXlsx(QList<ExportColumn> columns, ExportRows rows, QString sheetName,
                                         QString fileName);

    // The deadline of the export call: 30 s (tests shorten it).
    static std::chrono::milliseconds timeout;

    // The file's base name: runs of characters other than ASCII letters, digits, "-" and "_" become one
    // "-", without one at either end; "export" when nothing is left.
    static QString sanitize(const QString &fileName);
    // A folder that saved files go into: its path and its name as the user knows it.
    struct Folder
    {
        QString path;
        QString name; // "Downloads" or "Documents"
    };
    // Downloads, created when missing; else Documents; none when neither is known.
    static std::optional<Folder> targetDir();
    // Writes the bytes to a new file in `dir` named after `baseName` and `extension` (with "-1", "-2", …
    // before the extension when taken), written whole to a hidden file first and then moved under a name
    // still free, never replacing anything and never through a link; the full path, or none when it could
    // not be written (nothing is left then).
    static std::optional<QString> writeUnique(const QString &dir, const QString &baseName,
                                              const QByteArray &bytes,
                                              const QString &extension = QStringLiteral(".xlsx"));

    // A picture saved by savePicture: its path and the folder's name as the user knows it.
    struct SavedPicture
    {
        QString path;
        QString folder;
    };
    // Saves PNG bytes as a new file named after `baseName` in the folder of an export, exclusively like an
    // export, in a worker (it waits for the disk); none when it could not be written.
    static QCoro::Task<std::optional<SavedPicture>> savePicture(QString baseName, QByteArray png);
};

} // namespace talvix
