#include "text-pool.h"

namespace talvix {

namespace {
thread_local TextPool *current = nullptr;
} // namespace

TextPool::TextPool() : _outer(current)
{
    current = this;
}

TextPool::~TextPool()
{
    current = _outer;
}

QString TextPool::shared(const QString &text)
{
    if (!current)
        return text;
    QSet<QString> &texts = current->_texts;
    const auto found = texts.constFind(text);
    if (found != texts.cend())
        return *found;
    texts.insert(text);
    return text;
}

} // namespace talvix
