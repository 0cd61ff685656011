#pragma once

class QString;

namespace talvix {

// Registers a font the program carries (a resource path) and returns its id as
// QFontDatabase::addApplicationFont does, reading it in place.
int addBundledFont(const QString &path);

// Registers the embedded fonts (Inter only where the system lacks it) and makes Inter the application font.
void loadAppFonts();

} // namespace talvix
