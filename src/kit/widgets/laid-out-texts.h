#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <memory>

class QTextLayout;

namespace talvix {

// Texts as drawn, each shaped once per font and kept: shaping is most of what drawing a text costs, and views
// draw the same texts again and again (a poll that changes a few figures, a hover, a scroll). A table keeps
// the texts of its cells itself, so that they go with it: a long table paged through would otherwise leave
// thousands behind (2 MB after 100,000 closed positions). Other views share one set.
class LaidOutTexts
{
public:
    LaidOutTexts() = default;
    LaidOutTexts(const LaidOutTexts &) = delete;
    LaidOutTexts &operator=(const LaidOutTexts &) = delete;

    // The set that texts drawn now go to: the table's being painted, else the shared one.
    static LaidOutTexts &current();

    // While it lives, texts drawn on this thread go to `texts`.
    class Scope
    {
    public:
        explicit Scope(LaidOutTexts &texts);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        LaidOutTexts *_outer;
    };

    // On one line, with its trailing spaces; valid until the next text is asked for.
    const QTextLayout &of(const QString &text, const QFont &font);
    qsizetype size() const { return _layouts.size(); }

private:
    struct Key
    {
        QString text;
        QFont font;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.text, key.font); }

    static LaidOutTexts &shared();

    QHash<Key, std::shared_ptr<QTextLayout>> _layouts;
};

} // namespace talvix
