#pragma once

#include <QByteArray>
#include <QJsonDocument>

#include <functional>

namespace talvix {

// Parsing and reading a long reply on every core: a reply of tens of megabytes takes a core seconds.
class JsonChunks
{
public:
    // A text at least twice this long is parsed in pieces of about this many bytes.
    static inline qsizetype pieceBytes = 256 * 1024;

    // What QJsonDocument::fromJson gives, a null document for a text that does not parse. The longest list in
    // a long text is cut between its items into pieces, which are parsed at once on the shared thread pool
    // and joined again; the rest of the text is parsed with a marker in the list's place, which then takes
    // it.
    static QJsonDocument parse(const QByteArray &json);

    // Runs `work(piece, from, to)` for `pieces` consecutive ranges of [0, count) at once on the shared thread
    // pool, this thread taking its share, and returns once all are done. A piece runs with a text pool that
    // shares the texts of this thread's (TextPool::shared). What a piece throws is thrown here: that of the
    // first piece that threw, as a loop over all of them would.
    static void inPieces(qsizetype count, qsizetype pieces,
                         const std::function<void(qsizetype piece, qsizetype from, qsizetype to)> &work);
};

} // namespace talvix
