#include "export.service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include "core/errors.h"
#include "core/in-worker.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace talvix {

std::chrono::milliseconds ExportService::timeout{30000};

namespace {
const QString kNothingText = QStringLiteral("Nothing to export.");
const QString kUnreachableText = QStringLiteral("Could not reach the server.");
const QString kNotSavedText = QStringLiteral("Could not save the file.");
const ApiPath kExportPath{QStringLiteral("user"), QStringLiteral("export"), QStringLiteral("xlsx")};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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
    // The bytes go into a hidden file of their own first, so that a write cut short (a full disk, the app
    // ending) never leaves a file under the name the user looks for.
    QByteArray part = QFile::encodeName(dir + QStringLiteral("/.") + baseName + extension) + ".XXXXXX";
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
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

std::optional<ExportService::SavedPicture> ExportService::savePicture(const QString &baseName,
                                                                      const QByteArray &png)
{
    const std::optional<Folder> folder = targetDir();
    const std::optional<QString> path =
        folder ? writeUnique(folder->path, sanitize(baseName), png, QStringLiteral(".png")) : std::nullopt;
    if (!path)
        return std::nullopt;
    return SavedPicture{*path, folder->name};
}

QCoro::Task<ExportResult> ExportService::exportXlsx(QList<ExportColumn> columns, ExportRows rows,
                                                    QString sheetName, QString fileName)
{
    // A long table's rows and their JSON are made and written in a worker, and gone once the body is sent.
    // Started outside the co_await: GCC 12 destroys a lambda made inside it twice.
    QCoro::Task<std::optional<QByteArray>> writing =
        inWorker([columns = std::move(columns), rows = std::move(rows),
                  sheetName = std::move(sheetName)]() -> std::optional<QByteArray> {
            const QJsonArray rowList = rows();
            if (rowList.isEmpty())
                return std::nullopt;
            QJsonArray columnList;
            for (const ExportColumn &column : columns)
                columnList.append(column.toJson());
            const QJsonObject whole{{QStringLiteral("sheetName"), sheetName},
                                    {QStringLiteral("columns"), columnList},
                                    {QStringLiteral("rows"), rowList}};
            return QJsonDocument(whole).toJson(QJsonDocument::Compact);
        });
    std::optional<QByteArray> body = co_await std::move(writing);
    if (!body)
        co_return ExportResult::fail(kNothingText);
    const ApiRequest request = ApiRequest::post(kExportPath).encodedBody(*std::move(body)).deadline(timeout);
    ApiReply reply;
    try {
        reply = co_await ApiClient::account().send(request);
    } catch (const NetworkError &e) {
        logCallError(QStringLiteral("Export"), e);
        co_return ExportResult::fail(kUnreachableText);
    }
    if (reply.signedOut)
        co_return ExportResult::fail(kSessionExpiredSignInText);
    if (!reply.ok())
        co_return ExportResult::fail(QStringLiteral("Export failed (%1).").arg(reply.status));
    const std::optional<Folder> folder = targetDir();
    const std::optional<QString> path =
        folder ? writeUnique(folder->path, sanitize(fileName), reply.body) : std::nullopt;
    if (!path)
        co_return ExportResult::fail(kNotSavedText);
    co_return ExportResult::ok(*path);
}

} // namespace talvix
