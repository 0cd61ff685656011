#include "orca.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "fixtures/test-run.h"
#include "widgets/accessible-role.h"

#include <optional>
#include <unistd.h>

namespace talvix::testing {

namespace {
const QByteArray kSpeech = "SPEECH OUTPUT: '";

// An event name as the registry lists it ("Object:StateChanged:Showing") or as it is asked for.
QString plainEvent(QString event)
{
    return event.remove(QLatin1Char(':')).remove(QLatin1Char('-')).toLower();
}

// The events someone listens to on the accessibility bus; none when the bus does not answer.
QStringList registeredEvents()
{
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage)
        return {};
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                                        QStringLiteral("talvix-orca-watch"));
    const QString registry = QStringLiteral("org.a11y.atspi.Registry");
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(registry, QStringLiteral("/org/a11y/atspi/registry"),
                                                registry, QStringLiteral("GetRegisteredEvents")));
    QStringList events;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return events;
    const auto array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString listener;
        QString event;
        array.beginStructure();
        array >> listener >> event;
        array.endStructure();
        events << plainEvent(event);
    }
    array.endArray();
    return events;
}

// Orca listens once its listeners for windows and for notifications shown are registered.
bool listening()
{
    const QStringList events = registeredEvents();
    return events.contains(plainEvent(QStringLiteral("window:activate"))) &&
           events.contains(plainEvent(QStringLiteral("object:state-changed:showing")));
}

// The phrase of a line `SPEECH OUTPUT: 'phrase'`, or of one with the voice after it.
std::optional<QString> phraseOf(const QByteArray &line)
{
    const qsizetype start = line.indexOf(kSpeech);
    if (start < 0)
        return std::nullopt;
    const QByteArray rest = line.mid(start + kSpeech.size());
    qsizetype end = rest.endsWith('\'') ? rest.size() - 1 : rest.lastIndexOf("' ");
    return QString::fromUtf8(end < 0 ? rest : rest.left(end));
}
} // namespace

Orca::Orca()
{
    _process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&_process, &QProcess::readyRead, &_process, [this] { read(); });
}

Orca::~Orca()
{
    stop();
}

bool Orca::start(QString *error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("orca")).isEmpty()) {
        *error = QStringLiteral("orca is missing (scripts/install-deps installs it)");
        return false;
    }
    _lock = std::make_unique<QLockFile>(
        QDir::temp().filePath(QStringLiteral("talvix-orca-%1.lock").arg(getuid())));
    _lock->setStaleLockTime(0); // held for as long as the tests run; a dead holder's lock is still taken
    if (!_lock->tryLock(10 * kPatience)) {
        *error = QStringLiteral("another test run kept Orca for too long");
        return false;
    }
    _scratch = std::make_unique<QTemporaryDir>();
    const QString preferences = _scratch->filePath(QStringLiteral("preferences"));
    QDir().mkpath(preferences);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(TALVIX_ORCA_SPEECH_LOG));
    _process.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--disable=speech"), QStringLiteral("--disable=braille"),
                          QStringLiteral("--user-prefs=") + preferences};
    if (qEnvironmentVariableIsSet("TALVIX_ORCA_DEBUG"))
        arguments << QStringLiteral("--debug-file=") + qEnvironmentVariable("TALVIX_ORCA_DEBUG");
    _process.start(QStringLiteral("orca"), arguments);
    const auto started = [this] { return _process.state() == QProcess::NotRunning || listening(); };
    if (!QTest::qWaitFor(started, kPatience) || _process.state() == QProcess::NotRunning) {
        *error = QStringLiteral("Orca never listened; it wrote:\n") + QString::fromUtf8(_pending.right(4000));
        return false;
    }
    return true;
}

void Orca::stop()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.terminate(); // Orca quits on SIGTERM
        if (!_process.waitForFinished(kPatience)) {
            _process.kill();
            _process.waitForFinished(kPatience);
        }
    }
    _scratch.reset();
    _lock.reset();
}

void Orca::read()
{
    _pending += _process.readAll();
    for (qsizetype end = _pending.indexOf('\n'); end >= 0; end = _pending.indexOf('\n')) {
        const QByteArray line = _pending.left(end).trimmed();
        _pending.remove(0, end + 1);
        if (const std::optional<QString> phrase = phraseOf(line))
            _phrases << *phrase;
    }
}

void Orca::mark()
{
    read();
    _mark = _phrases.size();
}

QStringList Orca::said()
{
    read();
    return _phrases.mid(_mark);
}

bool Orca::waitToSay(const QString &text)
{
    return waitToSay(text, _mark, kPatience);
}

bool Orca::waitToSay(const QString &text, qsizetype from, int patience)
{
    const auto heard = [this, &text, from] {
        read();
        return std::any_of(_phrases.cbegin() + qMin(from, _phrases.size()), _phrases.cend(),
                           [&text](const QString &phrase) { return phrase.contains(text); });
    };
    // An event loop, not QTest's wait, which sleeps between its looks: Orca asks the app about every event
    // it hears, and an app that answers late makes Orca fall behind by minutes.
    const QDeadlineTimer deadline(patience);
    while (!heard()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        QObject::connect(&_process, &QProcess::readyRead, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool Orca::settle(QWidget *window)
{
    // A notification of its own, after everything the window did so far: Orca reads it once it got through
    // all that. In a flood of events Orca may drop a notification unread; then another goes.
    const QDeadlineTimer deadline(kPatience);
    while (!deadline.hasExpired()) {
        read();
        const qsizetype from = _phrases.size();
        const QString check = QStringLiteral("Orca check %1").arg(++_checks);
        auto *notice = new QWidget(window);
        notice->hide();
        setAccessibleRole(notice, QAccessible::Notification);
        notice->setAccessibleName(check);
        QAccessibleEvent shown(notice, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        const bool heard = waitToSay(check, from, 5000);
        delete notice;
        if (heard)
            return true;
    }
    return false;
}

} // namespace talvix::testing
