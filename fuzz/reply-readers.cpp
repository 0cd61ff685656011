// The readers of every reply, fed hostile bytes. The first byte picks a reader, the rest is the body of an
// accepted reply, read as the request helper's builders read it: one record from `data`, a list of them, a
// page of them, a refusal's text, a support chat frame, or the reading rules themselves. Each body is read
// twice: whole by the length it announced, where a reader gives records or throws JsonTypeError; and
// without a length, where it may also throw NetworkError, but only for a body that ends before its JSON
// does. Anything else (another exception, a crash, a sanitizer's report) is a fault.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "core/errors.h"
#include "core/json-reader.h"
#include "core/pnl-day.h"
#include "core/record-page.h"
#include "core/text-pool.h"
#include "core/value-history.h"
#include "services/account/auth-models.h"
#include "services/account/user-models.h"
#include "services/api-client.h"
#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"
#include "services/hub/hub-models.h"
#include "services/markets/market-models.h"
#include "services/notifications/notification-models.h"
#include "services/notifications/telegram-models.h"
#include "services/support/support-models.h"
#include "services/support/ticket-chat-connection.h"
#include "services/trading/journal.service.h"
#include "services/wallets/wallet-models.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace talvix {
namespace {

using Reader = void (*)(const ApiReply &);

template <typename Record> void object(const ApiReply &reply)
{
    Record::read(reply.dataObject());
}

template <typename Record> void list(const ApiReply &reply)
{
    JsonReader::readObjectList(reply.dataList(), Record::read, true);
}

// A page is the body, or the `data` of the body.
template <typename Record> void page(const ApiReply &reply)
{
    try {
        RecordPage<Record>::read(reply.bodyObject(), 1);
    } catch (const JsonTypeError &) {
    }
    RecordPage<Record>::read(reply.dataObject(), 1);
}

// A list inside `data` under a name of its own, as the exchange's replies and the sessions carry theirs.
template <typename Record> void listInData(const ApiReply &reply)
{
    const JsonReader data = reply.dataObject();
    for (const char *member : {"transfers", "assets", "markets", "trades", "positions", "days", "entries",
                               "balances", "sessions", "items"})
        data.objectListLenient(QString::fromLatin1(member), Record::read);
}

// The ways a record is read from a reply, in a fixed order: a seed names its reader by its place.
template <typename... Records> constexpr std::array<Reader, 4 * sizeof...(Records)> recordReaders()
{
    std::array<Reader, 4 * sizeof...(Records)> readers{};
    std::size_t at = 0;
    ((readers[at++] = &object<Records>, readers[at++] = &list<Records>, readers[at++] = &page<Records>,
      readers[at++] = &listInData<Records>),
     ...);
    return readers;
}

constexpr auto kRecordReaders =
    recordReaders<Wallet, WalletTransaction, WalletSummary, AssetBalance, WalletBalances, AllWalletBalances,
                  HeldAsset, HeldAssets, AllocationSegment, WalletAllocation, NetworkInfo, SendAsset,
                  MarketAsset, PriceAlert, Idea, IdeaPage, UserProfile, LoginLog, UserSession, FollowedTrader,
                  SessionTokens, TwoFactorSetup, JournalEntry, AppNotification, TelegramLinkStatus,
                  TelegramLinkRequest, Market, DepthLevel, OrderBook, TradeHistoryEntry, PositionHistoryEntry,
                  LeaderboardEntry, TraderIdea, TraderProfile, AlertPrefs, ExchangeConnection, ExchangeInfo,
                  ExchangeHolding, ExchangeBalances, ExchangePosition, ExchangePositions, ExchangeOrder,
                  ExchangeOrders, TransferEntry, DepositAsset, DepositNetwork, DepositAddressInfo,
                  TicketMessage, Ticket, PnlDay, WalletChartData>();

// A refused reply's text, by each of the ways a call finds it.
void refusal(const ApiReply &reply)
{
    for (const CallTexts::Message message : {CallTexts::Message::shown, CallTexts::Message::shownUnlessEmpty,
                                             CallTexts::Message::firstLine, CallTexts::Message::ignored}) {
        CallTexts texts;
        texts.refused = QStringLiteral("refused");
        texts.message = message;
        texts.refusal(reply);
    }
    reply.messageText();
}

void chatFrame(const ApiReply &reply)
{
    if (const std::optional<ChatEvent> event = ChatEvent::decode(QString::fromUtf8(reply.body)))
        ChatNews::read(*event);
}

// Every reading rule on a few members of the payload, as the calls that read a member or two use them.
void rules(const ApiReply &reply)
{
    const JsonReader json = reply.payload();
    const auto each = [](auto read) {
        try {
            read();
        } catch (const JsonTypeError &) {
        }
    };
    for (const char *name : {"a", "b", "data", "message", "time"}) {
        const QString key = QString::fromLatin1(name);
        json.pick({name, "a"});
        each([&] { json.numberOr0(key); });
        each([&] { json.number(key); });
        each([&] { json.integer(key); });
        each([&] { json.numberOrDefault(key, 1); });
        each([&] { json.money(key); });
        each([&] { json.figure(key); });
        each([&] { json.figureOr0(key); });
        each([&] { json.text(key); });
        each([&] { json.optionalText(key); });
        each([&] { json.anyAsText(key); });
        each([&] { json.line(key); });
        each([&] { json.optionalLine(key); });
        each([&] { json.anyAsLine(key); });
        each([&] { json.paragraph(key); });
        each([&] { json.flag(key); });
        each([&] { json.flagOrDefault(key, true); });
        each([&] { json.localTime(key); });
        each([&] { json.timeAsSent(key); });
        each([&] { json.objectOrEmpty(key).text(QStringLiteral("a")); });
        each([&] {
            json.objectListStrict(key,
                                  [](const JsonReader &item) { return item.money(QStringLiteral("a")); });
        });
        each([&] {
            json.objectListLenient(key,
                                   [](const JsonReader &item) { return item.line(QStringLiteral("a")); });
        });
        each([&] {
            json.countedObjectList(key,
                                   [](const JsonReader &item) { return item.flag(QStringLiteral("a")); });
        });
    }
}

constexpr std::array<Reader, 3> kOtherReaders{&refusal, &chatFrame, &rules};

Reader readerAt(std::size_t index)
{
    index %= kRecordReaders.size() + kOtherReaders.size();
    return index < kRecordReaders.size() ? kRecordReaders[index]
                                         : kOtherReaders[index - kRecordReaders.size()];
}

} // namespace
} // namespace talvix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    for (const bool announced : {true, false}) {
        talvix::ApiReply reply;
        reply.status = 200;
        reply.body = body;
        reply.lengthAnnounced = announced;
        try {
            // As the request helper reads a reply: texts that repeat across its records kept once.
            const talvix::TextPool pool;
            talvix::readerAt(data[0])(reply);
        } catch (const talvix::JsonTypeError &) {
            // A reply of the wrong shape: the failure a reader may give.
        } catch (const talvix::NetworkError &) {
            // A reply cut short on the way, told by its body alone.
            if (announced || !talvix::JsonValue::endsEarly(body))
                throw;
        }
    }
    return 0;
}
