#include "export.service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>

#include "core/errors.h"
#include "core/in-worker.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace talvix {

std::chrono::milliseconds ExportService::timeout{30000};

namespace {
const QString kNothingText = QStringLiteral("Nothing to export.");
const QString kUnreachableText = QStringLiteral("Could not reach the server.");
const QString kNotSavedText = QStringLiteral("Could not save the file.");
const ApiPath kExportPath{QStringLiteral("user"), QStringLiteral("export"), QStringLiteral("xlsx")};

bool writeAll(int fd, const char *bytes, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A file of this export's own among the temporary files, removed as it goes.
QString scratchName(const char *extension)
{
    return QDir::tempPath() + QStringLiteral("/talvix-export-XXXXXX") + QLatin1String(extension);
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// How many rows went into the body, and whether all of it is in its file.
struct WrittenBody
{
    qsizetype rows = 0;
    bool whole = false;
};

// Writes the export's body into the file at `path` a row at a time, never holding more than one row, its keys
// in the order the service reads them. The rows are counted even when the file cannot be written.
WrittenBody writeBody(const QString &path, const QList<ExportColumn> &columns, const ExportRows &rows,
                      const QString &sheetName)
{
    QFile file(path);
    bool whole =
        !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly);
    const auto put = [&file, &whole](const QByteArray &bytes) {
        whole = whole && file.write(bytes) == bytes.size();
    };
    QJsonArray columnList;
    for (const ExportColumn &column : columns)
        columnList.append(column.toJson());
    const QByteArray name = compactJson(QJsonArray{sheetName}); // ["…"]: the text as JSON writes it
    put(R"({"sheetName":)" + name.mid(1, name.size() - 2) + R"(,"columns":)" + compactJson(columnList) +
        R"(,"rows":[)");
    qsizetype count = 0;
    rows([&put, &count](const QJsonObject &row) {
        if (count++ > 0)
            put(",");
        put(compactJson(row));
    });
    put("]}");
    whole = whole && file.flush();
    file.close();
    return {count, whole && file.error() == QFileDevice::NoError};
}

// Puts what `write` writes into a new file in `dir`, as ExportService::writeUnique says.
std::optional<QString> placeUnique(const QString &dir, const QString &baseName, const QString &extension,
                                   const std::function<bool(int fd)> &write)
{
    // The bytes go into a hidden file of their own first, so that a write cut short (a full disk, the app
    // ending) never leaves a file under the name the user looks for.
    QByteArray part = QFile::encodeName(dir + QStringLiteral("/.") + baseName + extension) + ".XXXXXX";
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    bool written = write(fd) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    const auto discard = [&part] { ::unlink(part.constData()); };
    if (!written) {
        discard();
        return std::nullopt;
    }
    for (qint64 counter = 0;; ++counter) {
        const QString name = counter == 0 ? baseName : QStringLiteral("%1-%2").arg(baseName).arg(counter);
        const QString path = dir + QLatin1Char('/') + name + extension;
        const QByteArray native = QFile::encodeName(path);
        // Exclusive: a file, a directory or a link already at this name is never replaced, so nothing that
        // appeared meanwhile is overwritten and no link leads the bytes elsewhere.
        if (::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, native.constData(), RENAME_NOREPLACE) == 0)
            return path;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system that cannot rename without replacing: a new link fails the same way on a name
            // taken.
            if (::link(part.constData(), native.constData()) == 0) {
                discard();
                return path;
            }
        }
        if (errno == EEXIST)
            continue;
        if (errno == EINTR) {
            --counter;
            continue;
        }
        discard();
        return std::nullopt;
    }
}

// The bytes of the file at `source` in a new file, as ExportService::writeUnique puts them, copied a piece at
// a time.
std::optional<QString> copyUnique(const QString &dir, const QString &baseName, const QString &source)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return std::nullopt;
    return placeUnique(dir, baseName, QStringLiteral(".xlsx"), [&from](int fd) {
        QByteArray piece(256 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 read = from.read(piece.data(), piece.size());
            if (read == 0)
                return true;
            if (read < 0 || !writeAll(fd, piece.constData(), read))
                return false;
        }
    });
}
} // namespace

QString ExportService::sanitize(const QString &fileName)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_-]+"));
    static const QRegularExpression dashes(QStringLiteral("-+"));
    QString name =
        QString(fileName).replace(outside, QStringLiteral("-")).replace(dashes, QStringLiteral("-"));
    if (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("export") : name;
}

std::optional<ExportService::Folder> ExportService::targetDir()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QDir().mkpath(downloads) && QFileInfo(downloads).isDir())
        return Folder{downloads, QStringLiteral("Downloads")};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return std::nullopt;
    return Folder{documents, QStringLiteral("Documents")};
}

std::optional<QString> ExportService::writeUnique(const QString &dir, const QString &baseName,
                                                  const QByteArray &bytes, const QString &extension)
{
    return placeUnique(dir, baseName, extension,
                       [&bytes](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); });
}

QCoro::Task<std::optional<ExportService::SavedPicture>> ExportService::savePicture(QString baseName,
                                                                                   QByteArray png)
{
    const std::optional<Folder> folder = targetDir();
    if (!folder)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> writing =
        inWorker([dir = folder->path, name = sanitize(baseName), png = std::move(png)] {
            return writeUnique(dir, name, png, QStringLiteral(".png"));
        });
    const std::optional<QString> path = co_await std::move(writing);
    if (!path)
        co_return std::nullopt;
    co_return SavedPicture{*path, folder->name};
}

namespace {
// A workbook is a zip archive, which its end-of-archive record closes: 22 bytes and a comment of at most
// 65,535, the comment's length the record's last field. Bytes without it at their very end were cut.
bool endsAsArchive(const QString &path)
{
    constexpr qint64 kRecord = 22;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, file.size() - kRecord - 0xFFFF)))
        return false;
    const QByteArray tail = file.readAll();
    const QByteArray signature("PK\x05\x06", 4);
    for (qsizetype at = tail.lastIndexOf(signature); at >= 0;
         at = at > 0 ? tail.lastIndexOf(signature, at - 1) : -1) {
        if (at + kRecord > tail.size())
            continue;
        const auto comment = qFromLittleEndian<quint16>(tail.constData() + at + kRecord - 2);
        if (at + kRecord + comment == tail.size())
            return true;
    }
    return false;
}
} // namespace

QCoro::Task<ExportResult> ExportService::exportXlsx(QList<ExportColumn> columns, ExportRows rows,
                                                    QString sheetName, QString fileName)
{
    // A long table's body would be tens of megabytes, and the workbook several: the body is written into a
    // file of its own by a worker, a row at a time, and sent from it; the reply goes into another file as it
    // arrives. Both files go as the export ends, however it ends.
    QTemporaryFile body(scratchName(".json"));
    QTemporaryFile workbook(scratchName(".xlsx"));
    const QString bodyPath = body.open() ? body.fileName() : QString();
    const QString workbookPath = workbook.open() ? workbook.fileName() : QString();
    body.close();
    workbook.close();
    // Started outside the co_await: GCC 12 destroys a lambda made inside it twice.
    QCoro::Task<WrittenBody> writing =
        inWorker([columns = std::move(columns), rows = std::move(rows), sheetName = std::move(sheetName),
                  bodyPath] { return writeBody(bodyPath, columns, rows, sheetName); });
    const WrittenBody written = co_await std::move(writing);
    if (written.rows == 0)
        co_return ExportResult::fail(kNothingText);
    if (!written.whole || workbookPath.isEmpty())
        co_return ExportResult::fail(kNotSavedText);
    const ApiRequest request =
        ApiRequest::post(kExportPath).bodyFile(bodyPath).replyInto(workbookPath).deadline(timeout);
    ApiReply reply;
    try {
        reply = co_await ApiClient::account().send(request);
    } catch (const NetworkError &e) {
        logCallError(QStringLiteral("Export"), e);
        co_return ExportResult::fail(kUnreachableText);
    } catch (const FileError &e) {
        logCallError(QStringLiteral("Export"), e);
        co_return ExportResult::fail(kNotSavedText);
    }
    if (reply.signedOut)
        co_return ExportResult::fail(kSessionExpiredSignInText);
    if (!reply.ok())
        co_return ExportResult::fail(QStringLiteral("Export failed (%1).").arg(reply.status));
    // Without a length announced, a connection cut at the wrong moment can pass for the reply's end.
    if (!reply.lengthAnnounced && !endsAsArchive(workbookPath)) {
        qWarning().noquote() << "❌ Export error: the workbook's bytes end before their archive does";
        co_return ExportResult::fail(kUnreachableText);
    }
    const std::optional<Folder> folder = targetDir();
    if (!folder)
        co_return ExportResult::fail(kNotSavedText);
    // The workbook is megabytes: a slow disk would hold the UI thread.
    QCoro::Task<std::optional<QString>> copying =
        inWorker([dir = folder->path, name = sanitize(fileName), workbookPath] {
            return copyUnique(dir, name, workbookPath);
        });
    const std::optional<QString> path = co_await std::move(copying);
    if (!path)
        co_return ExportResult::fail(kNotSavedText);
    co_return ExportResult::ok(*path);
}

} // namespace talvix
