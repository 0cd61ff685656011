#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/detach.h"
#include "core/newest-load.h"

#include <functional>
#include <optional>

namespace talvix {

// What every load shares: the newest-load ticket, the guard on its owner and the states a view of it shows
// (loading, the failure with "Retry", the content), told by signals, so that a load needs no widget. A load
// is a member of the object whose members it sets (its owner), so it is gone exactly when that is.
class LoadSlot : public QObject
{
    Q_OBJECT
public:
    // Once the session's stalled renewal gets through, a load that failed for want of a reply, or whose
    // value lacks parts (see setLacking), starts again by itself, once: at once, or when the load then
    // under way ends.
    LoadSlot();

    // Once a value was applied, a load keeps what is shown while it runs and when it fails (a poll or a
    // refresh): only a first load tells its view to show the spinner and the failure.
    void setKeepsShownValue(bool keeps) { _keepsShownValue = keeps; }
    // For records that each stand alone and may be loaded by overlapping loads: an older load's value still
    // applies while no newer one was applied, so a newer load that fails leaves the older one's answer. A
    // failure is told only of the newest load.
    void setAppliesOlderValues(bool applies) { _appliesOlderValues = applies; }
    // A load whose owner loads again after a stalled renewal (with a poller) does not also start by itself.
    void setRestartsAfterRenewal(bool restarts) { _restartsAfterRenewal = restarts; }
    // For a value that can come without some of its parts (a total of parts that did not all answer): tells
    // whether the value applied lacks any.
    void setLacking(std::function<bool()> lacking) { _lacking = std::move(lacking); }

    // Starts a load; a later start takes over from one under way.
    virtual void start() = 0;
    // Loads under way apply nothing from now on (what they load was replaced or dropped).
    void drop();
    // The failure shown is taken back, as the user acts anew on what it was about: the view shows the
    // content again, what the last value left (the owner shows what that is). Nothing while a load runs.
    void clearFailure();

    bool isLoading() const { return _loading; }
    // Whether a value was applied since the last drop.
    bool hasValue() const { return _hasValue; }
    // The failure of the latest load; none once one succeeded.
    const std::optional<ApiFailure> &failure() const { return _failure; }

signals:
    // What a view of the load shows now: the spinner, the failure's text, or the content, which the value
    // fills right after.
    void showLoading();
    void showFailure(const QString &text);
    void showContent();

protected:
    NewestLoad::Ticket begin();
    // Whether the value or the failure of the load with this ticket applies; when it does, the load's
    // state and its view follow it.
    bool succeeded(NewestLoad::Ticket ticket);
    bool failed(NewestLoad::Ticket ticket, const ApiFailure &failure);
    // What the newest load applied was taken: a renewal that came while it ran may call for another.
    void settled();

private:
    // Whether what the last load gave would be better after a renewal.
    bool _wantsRenewal() const;

    NewestLoad _loads;
    NewestLoad::Ticket _applied = 0; // of the load whose value was applied last, or of the last drop
    bool _keepsShownValue = false;
    bool _appliesOlderValues = false;
    bool _restartsAfterRenewal = true;
    bool _renewedWhileLoading = false;
    std::function<bool()> _lacking;
    bool _loading = false;
    bool _hasValue = false;
    std::optional<ApiFailure> _failure;
};

// One thing a screen or a state object loads: `fetch` makes the call, `apply` takes its value, only while the
// owner is there and the load is the newest; a failure is told to the view and goes to `onFailure` when one
// is set. A screen holds one per thing it loads, as a member, and its body follows it. `fetch` returns the
// service's task and is no coroutine itself (a coroutine lambda's captures would not outlive its owner):
//
//     Load<QList<Wallet>> _wallets{[] { return WalletService().list(); },
//                                  [this](const QList<Wallet> &wallets) { _show(wallets); }};
//     ...
//     _body->follow(_wallets);
//     _wallets.start();
template <typename T> class Load : public LoadSlot
{
public:
    using Fetch = std::function<QCoro::Task<ApiResult<T>>()>;
    using Apply = std::function<void(const T &)>;
    using Failed = std::function<void(const ApiFailure &)>;

    Load(Fetch fetch, Apply apply) : _fetch(std::move(fetch)), _apply(std::move(apply)) {}

    void onFailure(Failed failed) { _failed = std::move(failed); }

    void start() override { detach(run()); }

    // A load to await: it ends once its answer was applied, shown as a failure, or dropped.
    QCoro::Task<> run()
    {
        const QPointer<LoadSlot> self(this);
        const NewestLoad::Ticket ticket = begin();
        const ApiResult<T> result = co_await _fetch();
        if (!self)
            co_return;
        if (!result) {
            if (!failed(ticket, result.failure()))
                co_return;
            if (_failed)
                _failed(result.failure());
        } else {
            if (!succeeded(ticket))
                co_return;
            _apply(result.value());
        }
        if (self) // what was applied may have closed the owner
            settled();
    }

    // A load to await that gives whether the service answered with what is shown now: false when it failed,
    // a later load is still under way or the owner went. What a reconcile loads to find a send's effect.
    QCoro::Task<bool> reload()
    {
        const QPointer<LoadSlot> self(this);
        co_await run();
        co_return self && !isLoading() && !failure();
    }

private:
    Fetch _fetch;
    Apply _apply;
    Failed _failed;
};

} // namespace talvix
