#pragma once

// The two test objects of this executable; each returns QTest's status.
int runExchangeRecordsTest(int argc, char **argv);
int runExchangeServiceTest(int argc, char **argv);
