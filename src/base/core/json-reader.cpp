#include "json-reader.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include "core/errors.h"
#include "core/number-text.h"

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
bool present(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

// The number the `count` characters of `text` from `at` write; -1 when one of them is no digit.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form nearly every time of the service takes, "2024-03-05T14:30:15Z" with a fraction of up to three
// digits or none, read without the pattern: a long list spends much of its reading on its times. Anything
// else, or a day or hour that does not exist, is none here and left to the pattern.
std::optional<QDateTime> parseUtcSeconds(QStringView text)
{
    const qsizetype length = text.size();
    const qsizetype fraction = length > 20 ? length - 21 : 0;
    if (length < 20 || fraction > 3 || (length > 20 && (fraction == 0 || text[19] != u'.')) ||
        text[length - 1] != u'Z' || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int milliseconds = fraction > 0 ? digitsAt(text, 20, fraction) * (fraction == 1   ? 100
                                                                            : fraction == 2 ? 10
                                                                                            : 1)
                                          : 0;
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2), milliseconds);
    if (milliseconds < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

qint64 truncated(double d)
{
    if (std::isnan(d))
        return 0;
    constexpr double limit = 9.2e18;
    return static_cast<qint64>(std::trunc(std::clamp(d, -limit, limit)));
}
} // namespace

void JsonReader::throwTypeError(const QString &key, const QString &expected)
{
    throw JsonTypeError(QStringLiteral("\"%1\" is not %2").arg(key, expected).toStdString());
}

QString JsonReader::pick(std::initializer_list<const char *> keys) const
{
    QString last;
    for (const char *key : keys) {
        last = QString::fromLatin1(key);
        if (has(last))
            return last;
    }
    return last;
}

bool JsonReader::has(const QString &key) const
{
    return present(_object.value(key));
}

double JsonReader::numberOr0(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    return v.isDouble() ? v.toDouble() : 0;
}

double JsonReader::number(const QString &key, double fallback) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return fallback;
    if (!v.isDouble())
        throwTypeError(key, QStringLiteral("a number"));
    return v.toDouble();
}

qint64 JsonReader::integer(const QString &key, qint64 fallback) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return fallback;
    if (!v.isDouble())
        throwTypeError(key, QStringLiteral("a number"));
    return truncated(v.toDouble());
}

double JsonReader::numberOrDefault(const QString &key, double fallback) const
{
    const QJsonValue v = _object.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

double JsonReader::money(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return 0;
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double parsed = toText(v).trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but are no decimal amount.
    return ok && std::isfinite(parsed) ? parsed : 0;
}

double JsonReader::figure(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    bool ok = v.isDouble();
    double read = v.toDouble();
    if (v.isString())
        read = v.toString().trimmed().toDouble(&ok);
    if (!ok || !isRealFigure(read))
        throwTypeError(key, QStringLiteral("a number"));
    return read;
}

double JsonReader::holdings(const QString &key) const
{
    const double sum = figure(key);
    if (!isRealAmount(sum))
        throwTypeError(key, QStringLiteral("a sum of holdings"));
    return sum;
}

double JsonReader::figureOr0(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    bool parsed = v.isDouble();
    const double read = parsed ? v.toDouble() : toText(v).trimmed().toDouble(&parsed);
    if (!parsed)
        return 0;
    if (!isRealFigure(read))
        throwTypeError(key, QStringLiteral("a real figure"));
    return read;
}

QString JsonReader::text(const QString &key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

std::optional<QString> JsonReader::optionalText(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        throwTypeError(key, QStringLiteral("a text"));
    return v.toString();
}

QString JsonReader::anyAsText(const QString &key, const QString &fallback) const
{
    const QJsonValue v = _object.value(key);
    return present(v) ? toText(v) : fallback;
}

QString JsonReader::line(const QString &key, const QString &fallback) const
{
    return shown(text(key, fallback), kLineLength);
}

std::optional<QString> JsonReader::optionalLine(const QString &key) const
{
    std::optional<QString> value = optionalText(key);
    if (value)
        value = shown(*value, kLineLength);
    return value;
}

QString JsonReader::anyAsLine(const QString &key, const QString &fallback) const
{
    return shown(anyAsText(key, fallback), kLineLength);
}

QString JsonReader::paragraph(const QString &key, const QString &fallback) const
{
    return shown(text(key, fallback), kParagraphLength);
}

QString JsonReader::shown(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype kept = length - 1;
    if (text.at(kept - 1).isHighSurrogate())
        --kept; // never half a character
    return text.left(kept) + QChar(0x2026);
}

bool JsonReader::flag(const QString &key) const
{
    return _object.value(key) == QJsonValue(true);
}

bool JsonReader::flagOrDefault(const QString &key, bool fallback) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return fallback;
    if (!v.isBool())
        throwTypeError(key, QStringLiteral("true or false"));
    return v.toBool();
}

std::optional<QDateTime> JsonReader::localTime(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return std::nullopt;
    auto time = parseIsoTime(toText(v));
    if (time)
        time = time->toLocalTime();
    return time;
}

std::optional<QDateTime> JsonReader::timeAsSent(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        throwTypeError(key, QStringLiteral("a text"));
    return parseIsoTime(v.toString());
}

JsonReader JsonReader::objectOrEmpty(const QString &key) const
{
    return JsonReader(_object.value(key).toObject());
}

QJsonArray JsonReader::listMember(const QString &key) const
{
    const QJsonValue v = _object.value(key);
    if (!present(v))
        return {};
    if (!v.isArray())
        throwTypeError(key, QStringLiteral("a list"));
    return v.toArray();
}

QString JsonReader::toText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // A whole number read back from its qint64 keeps all the digits an id may have.
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 9e18)
            return QString::number(value.toInteger());
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

std::optional<QDateTime> JsonReader::parseIsoTime(const QString &text)
{
    if (std::optional<QDateTime> utc = parseUtcSeconds(text))
        return utc;
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern fixed where each digit stands: read them in place, which a long list of times feels.
    const QStringView day = m.capturedView(1);
    const QDate date(day.mid(0, 4).toInt(), day.mid(5, 2).toInt(), day.mid(8, 2).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(2)) {
        const QStringView clock = m.capturedView(2);
        time = QTime(clock.mid(0, 2).toInt(), clock.mid(3, 2).toInt(),
                     clock.size() > 5 ? clock.mid(6, 2).toInt() : 0);
        if (m.hasCaptured(3))
            time =
                time.addMSecs(static_cast<int>(QStringLiteral("0.%1").arg(m.captured(3)).toDouble() * 1000));
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(4).toUpper();
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    const QString digits = QString(zone).remove(QLatin1Char(':'));
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60)).toUTC();
}

} // namespace talvix
