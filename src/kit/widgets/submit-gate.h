#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvix {

// One request per intent for a form. It lets a submit out only while none is on its way, not as the
// second click of a double-click (nor as an Enter repeated as quickly), and after a send that got no reply,
// which the service may have carried out all the same, only once what shows the send's effect has been
// loaded again.
class SubmitGate : public QObject
{
    Q_OBJECT
public:
    // How a send ended: the service did it, refused it, or gave no reply (it may have done it).
    enum class Outcome
    {
        done,
        refused,
        unknown,
    };
    // Loads what shows a send's effect again; true once the service answered.
    using Reload = std::function<QCoro::Task<bool>()>;

    explicit SubmitGate(Reload reloadEffect, QObject *parent = nullptr);

    // Whether a submit may go out now. While an unknown outcome is still unsettled because its reload got
    // no answer either, asking loads the effect again instead.
    bool admits();
    // A submit goes out: the gate is busy until `finish`.
    void begin();
    // The send ended. After an unknown outcome the gate stays busy while the effect loads again.
    void finish(Outcome outcome);
    bool isBusy() const { return _busy; }

    // The reload of a form's opener: `load` of `owner`, while it is there.
    template <typename Owner> static Reload reloadOf(Owner *owner, QCoro::Task<bool> (Owner::*load)())
    {
        return [owner = QPointer<Owner>(owner), load] { return _loadOf(owner, load); };
    }

signals:
    void busyChanged(bool busy);

private:
    template <typename Owner>
    static QCoro::Task<bool> _loadOf(QPointer<Owner> owner, QCoro::Task<bool> (Owner::*load)())
    {
        if (!owner)
            co_return false; // nothing shows the effect any more
        QCoro::Task<bool> loading = (owner.data()->*load)();
        co_return co_await std::move(loading);
    }

    QCoro::Task<> _reload();
    void _setBusy(bool busy);

    Reload _reloadEffect;
    QElapsedTimer _sinceSend;
    bool _busy = false;
    bool _unsettled = false;
};

} // namespace talvix
