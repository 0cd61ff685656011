#include "laid-out-texts.h"

#include <QObject>
#include <QTextLayout>
#include <QTextOption>

#include "core/app-scoped.h"
#include "state/session.h"

#include <utility>

namespace talvix {

namespace {
// Enough for every text of a few screens; the set starts over when it is full.
constexpr qsizetype kLimit = 4096;

thread_local LaidOutTexts *scoped = nullptr;

struct SharedTexts
{
    LaidOutTexts texts;
    QMetaObject::Connection dropAtSignOut;

    ~SharedTexts() { QObject::disconnect(dropAtSignOut); }
};
} // namespace

// The layouts hold font engines: they go with the application, before Qt's fonts do.
LaidOutTexts &LaidOutTexts::shared()
{
    static AppScoped<SharedTexts> kept([] {
        auto *made = new SharedTexts;
        // The texts are the user's figures: they go with the user.
        made->dropAtSignOut = QObject::connect(&Session::instance(), &Session::signedOut,
                                               [made] { made->texts._layouts.clear(); });
        return made;
    });
    return kept.get().texts;
}

LaidOutTexts &LaidOutTexts::current()
{
    return scoped ? *scoped : shared();
}

LaidOutTexts::Scope::Scope(LaidOutTexts &texts) : _outer(std::exchange(scoped, &texts)) {}

LaidOutTexts::Scope::~Scope()
{
    scoped = _outer;
}

const QTextLayout &LaidOutTexts::of(const QString &text, const QFont &font)
{
    Key key{text, font};
    if (const auto found = _layouts.constFind(key); found != _layouts.cend())
        return **found;
    if (_layouts.size() >= kLimit)
        _layouts.clear();
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return **_layouts.insert(std::move(key), std::move(layout));
}

} // namespace talvix
