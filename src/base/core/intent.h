#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"

#include <functional>
#include <optional>
#include <utility>

namespace talvix {

class Submit;
namespace testing {
struct IntentProbe;
}

// A send that makes, moves or removes something on the web service, as a service call builds it. Nothing
// goes out until a Submit sends it, and only the Submit reads how it went: so no form can take a second send
// of the same intent while the first one's outcome is not known.
template <typename T = Accepted> class [[nodiscard]] Intent
{
public:
    using Value = T;
    using Send = std::function<QCoro::Task<ApiResult<T>>()>;

    explicit Intent(Send send) : _send(std::move(send)) {}

private:
    friend class Submit;
    friend struct testing::IntentProbe; // the service tests send one on its own

    Send _send;
};

// The keys of the records that show a send's effect, as one look saw them (ids, hashes).
using RecordKeys = QSet<QString>;

// A record that holds everything a send sent, as the send's reply would have given it, under its key.
template <typename T> struct Match
{
    QString key;
    T record;
};

// How much of what shows a send's effect one look read.
enum class Extent
{
    whole,       // every record there is
    newestFirst, // the first page of a longer list, newest first: a record new since the send is on it
                 // whenever one that was there before the send is
    part,        // some records only (a page, a filtered list): one not there may be elsewhere
};

// What one look at what shows a send's effect saw: the key of every record there, the records among them
// that hold everything that was sent, and, when the send can no longer have its effect, why (an order
// filled before its cancel came); or that what it saw tells neither outcome.
template <typename T> struct Look
{
    RecordKeys keys;
    QList<Match<T>> matching;
    std::optional<QString> overtaken;
    bool unclear = false; // what was seen tells neither outcome (a cancelled order gone, how unsaid)
    Extent extent = Extent::whole;
};

template <typename T> using Looked = ApiResult<Look<T>>;

// How a send's effect shows.
enum class Effect
{
    newRecord, // a record it makes: one counts only when it was not there just before the send
    state, // what a record holds (a plan, an edit, an order gone): it counts whenever it holds what was sent
};

// Whether the place a look reads lists a record at once when there is one.
enum class Absence
{
    proves,        // read after the send ended, no record there means the send was not done
    provesNothing, // filled late (a chain send not yet mined or synced): no record there tells nothing
};

// How the texts of a send's outcome say what it did: "your transfer went through", "your transfer did not go
// through. You can send it again.", unless the action has words that fit it better ("your wallet was
// generated").
struct OutcomeWords
{
    QString done = QStringLiteral("went through");
    QString notDone = QStringLiteral("did not go through");
    QString again = QStringLiteral("You can send it again.");
};

// How an action looks for what it sent, so that a send whose reply was lost ends only on proof. `look` reads
// what shows the effect: once just before the send (its keys are what was there before), and again after
// the send ended.
template <typename T> struct Reconcile
{
    QString what; // after "your": "transfer", "order"
    // What the send is called where several are told together ("withdrawal of 0.25 ETH"); `what` when empty.
    QString named;
    OutcomeWords words{};
    std::function<QCoro::Task<Looked<T>>()> look;
    Effect effect = Effect::newRecord;
    // What was sent tells its record apart from any earlier one (a deposit wallet by its network and label):
    // when what was there before the send could not be read, the one record holding it is the send's.
    bool sentIsDistinct = false;
    Absence absence = Absence::proves;
    // A state's: the key of the record it changes. Only that record seen without what was sent proves the
    // send not done; a look that did not see it (the record past the page read) proves nothing.
    QString record;
    // While the outcome stays unknown: where the user can see it ("Check the wallet's transactions after a
    // sync.").
    QString lookAt;
    // What a second send risks while this one's outcome is unknown, in figures ("If the first withdrawal went
    // through, this sends 1.25 USDT a second time.").
    QString risk;
    // What "Check again" does before it looks (a wallet's Sync); none to look at once.
    std::function<QCoro::Task<>()> refresh;
    // What was sent, as it is kept on disk until the outcome is known when `kind` names a restorable kind
    // (a send that moves money; Submit::restores): figures and names only, never a token or a secret.
    QString kind;
    QJsonObject sent;
};

// A look at a list: `keyOf` gives each record's key, and `match` the record sent as T when one holds
// everything that was sent.
template <typename T, typename Record, typename KeyOf, typename MatchOf>
Look<T> lookThrough(const QList<Record> &records, KeyOf keyOf, MatchOf match)
{
    Look<T> look;
    for (const Record &record : records) {
        const QString key = keyOf(record);
        look.keys.insert(key);
        if (std::optional<T> matched = match(record))
            look.matching.append({key, std::move(*matched)});
    }
    return look;
}

// The same, on the list `loading` gives.
template <typename T, typename Record, typename KeyOf, typename MatchOf>
QCoro::Task<Looked<T>> lookIn(QCoro::Task<ApiResult<QList<Record>>> loading, KeyOf keyOf, MatchOf match)
{
    const ApiResult<QList<Record>> records = co_await std::move(loading);
    if (!records)
        co_return records.failure();
    co_return lookThrough<T>(records.value(), keyOf, match);
}

// The same, on the first page of a list that `loading` gives (`listOf` gives its records): the whole list
// when it has no other page, else `extent` says what the page holds of it.
template <typename T, typename Page, typename ListOf, typename KeyOf, typename MatchOf>
QCoro::Task<Looked<T>> lookInPage(QCoro::Task<ApiResult<Page>> loading, Extent extent, ListOf listOf,
                                  KeyOf keyOf, MatchOf match)
{
    const ApiResult<Page> page = co_await std::move(loading);
    if (!page)
        co_return page.failure();
    Look<T> look = lookThrough<T>(listOf(page.value()), keyOf, match);
    look.extent = page->pages > 1 ? extent : Extent::whole;
    co_return look;
}

// Whether a text a look read is the text that was sent, as the service keeps it: whole, without the spaces
// around it. So a record that a look compares reads the text whole, never cut for the screen
// (JsonReader::line, paragraph): cut, a long text never matches, and its absence would prove a send not done.
bool keptAsSent(const QString &kept, const QString &sent);
// Whether two figures are the same at the `places` decimals the service keeps of them (it may round what it
// was sent to them).
bool sameAtPlaces(double a, double b, int places);
// The decimals a number's text carries: "1.2500" has 4, "12" none.
int placesOf(const QString &number);

} // namespace talvix
