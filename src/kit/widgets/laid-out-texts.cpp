#include "laid-out-texts.h"

#include <QTextLayout>
#include <QTextOption>

#include "core/app-scoped.h"
#include "state/session.h"

#include <chrono>
#include <utility>

namespace talvix {

namespace {
using namespace std::chrono_literals;

// A text not drawn for this long, and at most twice as long, goes: long enough for a scroll, a hover or a
// poll's figures to find it again, short enough that a screen's texts go soon after the screen.
constexpr auto kTurn = 10s;
// Enough for every text of a few screens of tables; past it the cache turns early.
constexpr qsizetype kLimit = 4096;
} // namespace

// The layouts hold font engines: they go with the application, before Qt's fonts do.
LaidOutTexts &LaidOutTexts::instance()
{
    static AppScoped<LaidOutTexts> texts([] { return new LaidOutTexts; });
    return texts.get();
}

LaidOutTexts::LaidOutTexts()
{
    _turns.setInterval(kTurn);
    connect(&_turns, &QTimer::timeout, this, &LaidOutTexts::turn);
    // The texts are the user's figures: they go with the user.
    connect(&Session::instance(), &Session::signedOut, this, [this] {
        _recent.clear();
        _older.clear();
        _turns.stop();
    });
}

const QTextLayout &LaidOutTexts::of(const QString &text, const QFont &font)
{
    Key key{text, font};
    if (const auto found = _recent.constFind(key); found != _recent.cend())
        return **found;
    if (_recent.size() >= kLimit)
        turn();
    if (auto found = _older.find(key); found != _older.end()) {
        const auto layout = std::move(found.value());
        _older.erase(found);
        return **_recent.insert(std::move(key), layout);
    }
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    if (!_turns.isActive())
        _turns.start();
    return **_recent.insert(std::move(key), std::move(layout));
}

void LaidOutTexts::turn()
{
    _older = std::exchange(_recent, {});
    if (_older.isEmpty())
        _turns.stop();
}

} // namespace talvix
