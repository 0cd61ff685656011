#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QWidget;

namespace talvix::testing {

// Orca, the desktop's screen reader, on this program's desktop, with speech and braille off: what it would
// say comes from its speech log, a "SPEECH OUTPUT" line a phrase, as a user would hear it. Orca refuses a
// second instance of one user, so a lock makes other test runs on the machine wait for this one; an Orca of
// the user's own fails the start and is left alone.
class Orca
{
public:
    Orca();
    ~Orca();

    // Starts Orca and waits until it listens to the accessibility bus; the error says what went wrong.
    bool start(QString *error);
    void stop();

    // Waits until Orca has caught up with what `window` told it so far: Orca goes through events one after
    // the other, asking the app about each, and a screen just shown can keep it busy for a while. False
    // when it never does.
    bool settle(QWidget *window);
    // Forgets what was said so far: the waits below look only at what comes after.
    void mark();
    // Waits until a phrase said since the mark holds `text`; false when none does in time.
    bool waitToSay(const QString &text);
    // The phrases said since the mark.
    QStringList said();

private:
    void read();
    // Waits until a phrase said since `from` holds `text`, or `patience` ms have passed.
    bool waitToSay(const QString &text, qsizetype from, int patience);

    std::unique_ptr<QTemporaryDir> _scratch;
    std::unique_ptr<QLockFile> _lock;
    QProcess _process;
    QByteArray _pending;
    QStringList _phrases;
    qsizetype _mark = 0;
    int _checks = 0;
};

} // namespace talvix::testing
