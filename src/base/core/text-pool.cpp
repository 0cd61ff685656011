#include "text-pool.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstdint>
#include <type_traits>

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

QString TextPool::sharedOf(std::string_view utf8, Make make)
{
    // A map moved as `_made` grows keeps its texts where they were, which `_recent` points to.
    static_assert(std::is_nothrow_move_constructible_v<std::pair<Make, Made>>);
    TextPool *pool = inScope;
    if (!pool)
        return make(utf8);
    const std::size_t hash = BytesHash()(utf8);
    Recent &recent = pool->_recent[hash % pool->_recent.size()];
    if (recent.make == make && recent.hash == hash && recent.made->first == utf8)
        return recent.made->second;
    auto byMake = std::find_if(pool->_made.begin(), pool->_made.end(),
                               [make](const std::pair<Make, Made> &each) { return each.first == make; });
    if (byMake == pool->_made.end())
        byMake = pool->_made.insert(pool->_made.end(), {make, Made()});
    Made &made = byMake->second;
    auto found = made.find(utf8);
    if (found == made.end())
        found = made.emplace(std::string(utf8), shared(make(utf8))).first;
    recent = {make, hash, &*found};
    return found->second;
}

std::size_t TextPool::BytesHash::operator()(std::string_view bytes) const
{
    // FNV-1a: the texts are short, and Qt's own hash costs more than the lookup saves.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes)
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ULL;
    return std::size_t(hash);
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
