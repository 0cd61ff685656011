#pragma once

#include <thread>

namespace talvix {

// Fontconfig reads its configuration and font caches the first time a font is asked for: several
// milliseconds that came on the UI thread between building the window and its first frame. Made as the
// program starts, this reads them on a thread of its own while Qt sets up; wait() before the App first
// asks for a font, so that the UI thread never loads a second copy alongside.
class FontConfigPreload
{
public:
    FontConfigPreload();
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload &) = delete;
    FontConfigPreload &operator=(const FontConfigPreload &) = delete;

    void wait();

private:
    std::thread _loading;
};

} // namespace talvix
