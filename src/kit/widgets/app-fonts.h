#pragma once

namespace talvix {

// Registers the embedded Inter faces and makes Inter the application font.
void loadAppFonts();

} // namespace talvix
