#pragma once

// The test objects of this executable; each returns QTest's status.
int runNotificationServiceTest(int argc, char **argv);
int runNotificationsScreenTest(int argc, char **argv);
int runDesktopNotifierTest(int argc, char **argv);
int runTelegramTest(int argc, char **argv);
