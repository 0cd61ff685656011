/*
 * Each operation makes a QtKeychain job, awaits its end through `run` and turns the job's error
 * into an empty optional or a bool.
 */
#include "keychain-store.h"

#include <QDebug>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

namespace talvix {

namespace {
const QString kService = QStringLiteral("Talvix");

template <typename Job> QCoro::Task<Job *> run(Job *job)
{
    // Jobs delete themselves once finished by default, but the callers still read the error and
    // the text after that, so each of them releases its job itself.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job;
}
} // namespace

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    co_await run(job);
    // Only queues the deletion for the event loop: the job stays readable below as long as nothing
    // is awaited in between.
    job->deleteLater();
    // A missing entry and a failed read look the same to the caller: none.
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job);
    job->deleteLater();
    if (job->error() != QKeychain::NoError)
        qWarning().noquote() << "❌ Keychain write failed:" << job->errorString();
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    co_await run(job);
    job->deleteLater();
    // An entry that was not there counts as removed, so removing a key twice can give true both
    // times.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace talvix
