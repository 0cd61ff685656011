#pragma once

namespace talvix {

// Registers the embedded fonts (Inter only where the system lacks it) and makes Inter the application font.
void loadAppFonts();

} // namespace talvix
