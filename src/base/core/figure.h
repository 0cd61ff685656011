#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvix {

// A money figure as far as it is known: whole, not known at all (and why), or a sum without the parts that
// did not load. Unknown is never 0, and a sum that lacks a part never passes for the whole.
class Figure
{
public:
    static Figure whole(double value);
    static Figure unknown(QString why);
    // The sum of the parts that loaded; `missing` names the others (none: the sum is whole), and
    // `unreadable` those of them whose reply came but could not be read as a real figure.
    static Figure lacking(double sum, QStringList missing, QStringList unreadable = {});

    // None while unknown.
    std::optional<double> value() const { return _value; }
    bool isWhole() const { return _value && _missing.isEmpty(); }
    const QStringList &missing() const { return _missing; }
    // What the figure's place says besides it: why it is not known, or which parts it lacks and why
    // ("Incomplete: Spot, Futures did not load; Wallets: unexpected response."); empty for a whole figure.
    QString note() const;
    // The notes of several figures shown together, each said once, one a line.
    static QString notes(const QList<Figure> &figures);

    bool operator==(const Figure &other) const = default;

private:
    std::optional<double> _value;
    QStringList _missing;
    QStringList _unreadable;
    QString _why;
};

} // namespace talvix
