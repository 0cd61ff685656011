#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace talvix::testing {

// This program as a screen reader sees it on the desktop's accessibility bus: its objects with their roles,
// names and states, read over D-Bus from Qt's bridge, and the focus as the bridge reports it.
class AtSpiBus : public QObject
{
    Q_OBJECT
public:
    // AT-SPI state bits.
    enum State
    {
        Enabled = 8,
        Focusable = 11,
        Focused = 12,
        Selected = 23,
        Sensitive = 24,
        Showing = 25,
    };

    struct Node
    {
        QString path;
        QString role; // as AT-SPI names it: "push button", "table cell", ...
        QString name;
        quint64 states = 0;

        bool has(State state) const { return states & (quint64(1) << state); }
        // How a message names it.
        QString said() const;
    };

    // Connects to the session's accessibility bus, listens to focus changes and waits until this program is
    // on it; the error says what is missing.
    bool open(QString *error);

    // Every object under `path` that is showing, parents first; the insides of tables and lists (their cells
    // and items, which the arrows reach) are left out.
    QList<Node> showingTree(const QString &path);
    // Every object under `path` that a client can walk to, showing or not, parents first; what is under an
    // object that `enter` refuses is left out.
    QList<Node> wholeTree(const QString &path, const std::function<bool(const Node &)> &enter);
    // The program's root on the bus.
    QString rootPath() const { return QStringLiteral("/org/a11y/atspi/accessible/root"); }
    Node node(const QString &path);
    QString parentOf(const QString &path);

    // Where the focus went since the last call, as the bridge reported it; empty when it reported nothing.
    QString takeFocusReport();

    // Listens to changes of names, descriptions, values and states as well, as a screen reader does.
    bool listenToChanges(QString *error);
    // A name, description or value of an object changed, or one of its states, as the bridge reported it.
    struct ChangeReport
    {
        QString path;
        // "accessible-name", "accessible-description", "accessible-value" (without the new text or value), or
        // a state with its new value, "checked=1"
        QString change;

        bool operator==(const ChangeReport &) const = default;
    };
    // The changes the bridge reported since the last call, in order; focus changes are not among them.
    QList<ChangeReport> takeChangeReports();

    // Listens to the text typed into or erased from fields as well, as a screen reader does.
    bool listenToText(QString *error);
    // Text inserted into or removed from an object, as the bridge reported it.
    struct TextReport
    {
        QString path;
        QString change; // "insert" or "delete"
        QString text;   // what the report carries
    };
    // The text changes the bridge reported since the last call, in order.
    QList<TextReport> takeTextReports();

private slots:
    void onStateChanged(const QDBusMessage &message);
    void onTextChanged(const QDBusMessage &message);
    void onPropertyChange(const QDBusMessage &message);

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {});
    QVariant property(const QString &path, const QString &name);
    bool listenTo(const QString &event, QString *error);
    // Waits for the bridge to answer, so that what it sent before has been sent.
    void flush();
    // The program's name on the bus, once its bridge has put it there.
    QString findApplication();

    QDBusConnection _bus{QString()};
    QString _service;
    QStringList _reports; // where the focus went, in order, since the last look
    bool _listensToChanges = false;
    QList<ChangeReport> _changeReports;
    QList<TextReport> _textReports;
};

} // namespace talvix::testing
