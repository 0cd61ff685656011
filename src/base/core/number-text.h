#pragma once

#include <QString>

namespace talvix {

// A number as plain text: the shortest decimal that reads back as the same double, with ".0" after a whole
// value (10 gives "10.0"), and exponent form below 0.000001 and from 1e21 on ("1e-7", "1e+21").
QString plainNumberText(double value);

} // namespace talvix
