#pragma once

#include <QString>

#include <initializer_list>

namespace talvix {

// The texts of numbers and dollar amounts that screens show; each rule once, whatever screen shows it.
// Money in the user's display currency is Currency's.

// A number as plain text: the shortest decimal that reads back as the same double, with ".0" after a whole
// value (10 gives "10.0"), and exponent form below 0.000001 and from 1e21 on ("1e-7", "1e+21").
QString plainNumberText(double value);
// An amount worked out from others (a sum, a difference) as plain text, at no more places than the most
// precise of them has: 0.3 less 0.1 gives "0.2", not the "0.19999999999999998" a double holds.
QString derivedAmountText(double value, std::initializer_list<double> parts);

// Thousands separated by commas: "1234567.891" gives "1,234,567.891".
QString groupedDigits(const QString &fixedPoint);
// The zeros after the point dropped, and the point with them: "1.2300" gives "1.23", "2.000" gives "2".
QString withoutTrailingZeros(QString fixedPoint);
// `value` at `decimals` places (0 to 20), as a field takes it: a price at its market's precision.
QString fixedText(double value, int decimals);
// The same without trailing zeros: an order's price or amount.
QString trimmedFixed(double value, int decimals);

// The rules below hold whatever their places, so that no text outgrows its column or passes for a figure
// it is not: what cannot be a real figure (not a number, infinite, or a thousand trillion and more either
// way) reads "—"; a negative reads "-" before the whole text, "$" included ("-$123.45"), unless the text
// reads as zero; and a price or an amount from a billion on is short ("$1.23B", "4.56T").

// Whether `value` can be a figure the app shows.
bool isRealFigure(double value);
// Whether `value` can be what is held or what something costs (a sum of holdings, a price): a real figure,
// never below 0.
bool isRealAmount(double value);
// "$" before a figure's text, after its minus sign: "-2.50" gives "-$2.50"; "—" stays "—".
QString withDollarSign(const QString &figureText);

// fixedText and trimmedFixed as screens show them: a market's price, an amount in its book.
QString placesText(double value, int decimals);
QString trimmedPlacesText(double value, int decimals);

// A coin's market price: "$", 2 places from 1 on (grouped from 1,000), 4 from 0.01, 6 below.
QString marketPriceText(double price);
// A price to set an order at: 2 places from 1,000, 4 from 1, 6 below.
QString orderPriceText(double price);
// A price in a short list: whole from 1,000, 2 places from 1, 4 below.
QString roundedPriceText(double price);
// A price in an exchange table: "—" for none, 2 places from 1 (grouped from 1,000), 6 below.
QString exchangePriceText(double price);

// A coin amount: "0", else 4 places from 1, 6 below, without trailing zeros.
QString coinAmountText(double amount);
// A held amount: "0", else whole from 1,000, 4 places from 1, 6 below.
QString heldAmountText(double amount);
// Units of a position: "0", else 2 places from 1,000, 3 from 1, 6 below without trailing zeros.
QString unitsText(double units);
// A figure by its size: "0", else whole from 1,000, 2 places from 1, 4 below.
QString sizedFigureText(double value);
// A short figure: "0", else 2 places from 1, 4 below.
QString shortFigureText(double value);
// An amount at 2 places, thousands grouped: "1,234.50", "-1,234.50", "0.00" for -0.001.
QString groupedAmountText(double amount);

// A dollar amount in short: "$1.23T", "$4.56B", "$7.8M", "$9.1K", else whole dollars.
QString compactDollarText(double value);
// A figure in short with its sign: "1.23B", "-4.56M", "7.89K", else 2 places.
QString compactFigureText(double value);
// A profit or loss in dollars with its sign: "+$12.30", "-$4.00".
QString signedDollarText(double pnl);

// A percentage's size: "1.23%" for 1.23 and -1.23.
QString percentText(double percent);
// A percentage's size at 1 place: "2.5%" for 2.46 and -2.46.
QString roughPercentText(double percent);
// A fraction as a whole percent: "67%" for 0.667.
QString wholePercentText(double fraction);
// A percentage with its sign: "+1.23%", "-1.23%".
QString signedPercentText(double percent);
// A change as the number reads, "+" when not negative: "+1.23%", "-1.23%".
QString changeText(double percent);
// A change whose direction another figure tells: "+" when `up`, then the number as it reads ("0.00%" for
// a loss on nothing).
QString changeText(double percent, bool up);
// A percentage as it reads at 1 place: "2.5%" for 2.46, "-2.5%" for -2.46.
QString onePlacePercentText(double percent);
// A share of a whole: "<0.1%" for a sliver, else 1 place.
QString shareText(double percent);
// A share of a whole: "<0.1%" for a sliver, whole from 10 on, else 1 place.
QString roundedShareText(double percent);

} // namespace talvix
