#pragma once

#include <QString>

namespace talvix {
// The board's path on the stand-in.
inline const QString kIdeasPath = QStringLiteral("/api/3010/hub/ideas");
} // namespace talvix

// The test objects of this executable; each returns QTest's status.
int runHubServiceTest(int argc, char **argv);
int runHubScreenTest(int argc, char **argv);
int runIdeaComposerTest(int argc, char **argv);
