#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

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

private:
    QString _kept(const QString &text);

    QSet<QString> _texts;
    TextPool *_outer;
    TextPool *_source = nullptr;
    QMutex _lock; // over `_texts`, which pools of other threads take from
};

} // namespace talvix
