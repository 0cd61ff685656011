#pragma once

#include <stdexcept>
#include <string>

namespace talvix {

// A request that got no HTTP reply at all: refused, unreachable, TLS failure or past its deadline.
class NetworkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A file that a request's body is read from, or its reply's body written into, could not be.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A reply whose JSON does not have the shape its reader requires.
class JsonTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace talvix
