/*
 * Builds money figures and words what is missing from them. Each maker fills only the fields its
 * state needs, and the note is worked out from those fields on request, so no separate state is
 * stored.
 */
#include "figure.h"

namespace talvix {

Figure Figure::whole(double value)
{
    Figure figure;
    figure._value = value;
    return figure;
}

Figure Figure::unknown(QString why)
{
    Figure figure;
    figure._why = std::move(why);
    return figure;
}

Figure Figure::lacking(double sum, QStringList missing, QStringList unreadable)
{
    Figure figure = whole(sum);
    figure._missing = std::move(missing);
    figure._unreadable = std::move(unreadable);
    return figure;
}

QString Figure::note() const
{
    if (!_value)
        return _why;
    if (_missing.isEmpty())
        return {};
    // A part that answered with what cannot be read did load: it was refused.
    QStringList unanswered;
    QStringList reasons;
    // Walks only the missing parts, so a name that is in `_unreadable` alone is not reported.
    for (const QString &part : _missing) {
        if (_unreadable.contains(part))
            reasons << part + QStringLiteral(": unexpected response");
        else
            unanswered << part;
    }
    // Goes first whatever the order of the parts: Wallets (unreadable) then Spot gives
    // "Incomplete: Spot did not load; Wallets: unexpected response."
    if (!unanswered.isEmpty())
        reasons.prepend(unanswered.join(QStringLiteral(", ")) + QStringLiteral(" did not load"));
    return QStringLiteral("Incomplete: ") + reasons.join(QStringLiteral("; ")) + QLatin1Char('.');
}

QString Figure::notes(const QList<Figure> &figures)
{
    QStringList notes;
    for (const Figure &figure : figures) {
        const QString note = figure.note();
        if (!note.isEmpty() && !notes.contains(note))
            notes << note;
    }
    return notes.join(QLatin1Char('\n'));
}

} // namespace talvix
