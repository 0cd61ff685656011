#include "font-config-preload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace talvix {

FontConfigPreload::FontConfigPreload()
{
    try {
        _loading = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: fontconfig loads on first use, as it would have anyway.
    }
}

FontConfigPreload::~FontConfigPreload()
{
    wait();
}

void FontConfigPreload::wait()
{
    if (_loading.joinable())
        _loading.join();
}

} // namespace talvix
