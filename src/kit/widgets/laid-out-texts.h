#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTextLayout;

namespace talvix {

// The texts that views draw, each shaped once per font and kept while it is drawn: shaping is most of what
// drawing a text costs, and views draw the same texts again and again (a poll that changes a few figures, a
// hover, a scroll). A text not drawn for a while (a screen left, rows scrolled past) goes, so that the App
// at rest holds what it shows and not every text of a long table it once paged through.
class LaidOutTexts : public QObject
{
    Q_OBJECT
public:
    static LaidOutTexts &instance();

    // On one line, with its trailing spaces; valid until the next text is asked for.
    const QTextLayout &of(const QString &text, const QFont &font);
    qsizetype size() const { return _recent.size() + _older.size(); }

    // The texts drawn since the last turn stay; the others go. Turns by itself while texts are kept.
    void turn();

private:
    struct Key
    {
        QString text;
        QFont font;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.text, key.font); }
    using Layouts = QHash<Key, std::shared_ptr<QTextLayout>>;

    LaidOutTexts();

    Layouts _recent; // drawn since the last turn
    Layouts _older;  // drawn before it, and not since
    QTimer _turns;
};

} // namespace talvix
