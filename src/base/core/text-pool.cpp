#include "text-pool.h"

#include <QMutexLocker>

namespace talvix {

namespace {
thread_local TextPool *inScope = nullptr;
} // namespace

TextPool::TextPool() : _outer(inScope)
{
    inScope = this;
}

TextPool::TextPool(TextPool *source) : TextPool()
{
    _source = source;
}

TextPool::~TextPool()
{
    inScope = _outer;
}

TextPool *TextPool::current()
{
    return inScope;
}

QString TextPool::shared(const QString &text)
{
    TextPool *pool = inScope;
    if (!pool)
        return text;
    if (!pool->_source)
        return pool->_kept(text);
    // Looked up here first, without a lock: a part of a reply meets few texts, each thousands of times.
    const auto found = pool->_texts.constFind(text);
    if (found != pool->_texts.cend())
        return *found;
    const QString kept = pool->_source->_kept(text);
    pool->_texts.insert(kept);
    return kept;
}

QString TextPool::_kept(const QString &text)
{
    const QMutexLocker locked(&_lock);
    const auto found = _texts.constFind(text);
    if (found != _texts.cend())
        return *found;
    _texts.insert(text);
    return text;
}

} // namespace talvix
