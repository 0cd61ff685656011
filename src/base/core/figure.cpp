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

Figure Figure::lacking(double sum, QStringList missing)
{
    Figure figure = whole(sum);
    figure._missing = std::move(missing);
    return figure;
}

QString Figure::note() const
{
    if (!_value)
        return _why;
    if (_missing.isEmpty())
        return {};
    return QStringLiteral("Incomplete: ") + _missing.join(QStringLiteral(", ")) +
           QStringLiteral(" did not load.");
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
