#pragma once

#include <QString>

#include <optional>

namespace talvix {

// A value or the text that says why there is none; exactly one of the two is set.
template <typename T> struct ValueOrError
{
    std::optional<T> value;
    std::optional<QString> error;
    // No reply came, or none that could be read: the service may have done what was asked all the same.
    bool unanswered = false;
};

} // namespace talvix
