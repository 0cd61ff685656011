#pragma once

#include <QString>

#include <optional>

namespace talvix {

// A value or the text that says why there is none; exactly one of the two is set.
template <typename T> struct ValueOrError
{
    std::optional<T> value;
    std::optional<QString> error;
};

} // namespace talvix
