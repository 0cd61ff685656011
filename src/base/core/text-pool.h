#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvix {

// Keeps texts that repeat across the records of one reply (a symbol, a side, a status) once: while a pool is
// in scope on a thread, `shared` gives the equal text seen first, so thousands of records hold one copy.
class TextPool
{
public:
    TextPool();
    // A pool for a thread that reads part of a reply whose pool `source` is, on another thread: its texts are
    // those of `source`, which every part shares.
    explicit TextPool(TextPool *source);
    ~TextPool();
    TextPool(const TextPool &) = delete;
    TextPool &operator=(const TextPool &) = delete;

    // The pool's equal text; `text` itself when no pool is in scope.
    static QString shared(const QString &text);
    // The pool in scope on this thread; none when there is none.
    static TextPool *current();

    // shared(make(utf8)), for a text read from a reply as UTF-8: `make` runs only the first time this pool
    // meets these bytes, as converting and hashing each of thousands of repeats is most of their reading.
    // `make` depends on its bytes alone.
    using Make = QString (*)(std::string_view utf8);
    static QString sharedOf(std::string_view utf8, Make make);

private:
    struct BytesHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const;
    };
    using Made = std::unordered_map<std::string, QString, BytesHash, std::equal_to<>>;
    // A text made lately, by its bytes' hash: most of a reply's repeats are found here without a lookup.
    struct Recent
    {
        Make make = nullptr;
        std::size_t hash = 0;
        const Made::value_type *made = nullptr; // stays where it is while its map lives
    };

    QString _kept(const QString &text);

    QSet<QString> _texts;
    TextPool *_outer;
    TextPool *_source = nullptr;
    QMutex _lock;                             // over `_texts`, which pools of other threads take from
    std::vector<std::pair<Make, Made>> _made; // by `make`; only this pool's thread reads them
    std::array<Recent, 64> _recent{};
};

} // namespace talvix
