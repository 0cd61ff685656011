#pragma once

#include <QSet>
#include <QString>

namespace talvix {

// Keeps texts that repeat across the records of one reply (a symbol, a side, a status) once: while a pool is
// in scope on a thread, `shared` gives the equal text seen first, so thousands of records hold one copy.
class TextPool
{
public:
    TextPool();
    ~TextPool();
    TextPool(const TextPool &) = delete;
    TextPool &operator=(const TextPool &) = delete;

    // The pool's equal text; `text` itself when no pool is in scope.
    static QString shared(const QString &text);

private:
    QSet<QString> _texts;
    TextPool *_outer;
};

} // namespace talvix
