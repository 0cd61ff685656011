#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace talvix {

// Why a call to the web service gave no value.
enum class ApiFailureKind
{
    signedOut,  // no session: nothing was sent, or the session ended while the call ran
    refused,    // the service answered with a status the call does not take
    noReply,    // no HTTP reply: unreachable, connection dropped, past the deadline
    wrongShape, // an accepted reply the call cannot read
};

// A call that failed: its kind and the text the user reads.
struct ApiFailure
{
    ApiFailureKind kind = ApiFailureKind::noReply;
    QString text;
    int status = 0; // a refusal's HTTP status
};

// The value of a call that only changes something: the service took it.
struct Accepted
{
};

// What every call to the web service gives: its value, or why there is none. Failures that a screen only
// shows are read through error(); the kind tells apart what a screen acts on (signed out, no reply).
template <typename T = Accepted> class [[nodiscard]] ApiResult
{
public:
    using Value = T;

    ApiResult(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    ApiResult(ApiFailure failure) : _state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return _state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const { return std::get<0>(_state); }
    T &value() { return std::get<0>(_state); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    const T &operator*() const { return value(); }

    // The value, or none: for code that keeps the previous value when a load fails.
    std::optional<T> toOptional() const { return ok() ? std::optional<T>(value()) : std::nullopt; }

    const ApiFailure &failure() const { return std::get<1>(_state); }
    bool failedWith(ApiFailureKind kind) const { return !ok() && failure().kind == kind; }
    // The text to show; none on success.
    std::optional<QString> error() const { return ok() ? std::nullopt : std::optional(failure().text); }

private:
    std::variant<T, ApiFailure> _state;
};

} // namespace talvix
