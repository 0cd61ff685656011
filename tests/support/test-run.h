#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace talvix::testing {

// Adds a test object to this executable, to run after those added before it (the order of the sources).
bool addTest(const QMetaObject &type, std::function<std::unique_ptr<QObject>()> make);

// Runs the test objects added: all of them or, when the command line names test functions, those that have
// one, each given only its own. Each runs in a process of its own, with an application `makeApplication`
// makes, as a program of its own would: what one object changes for the process does not reach the next.
// Returns 0 when every run passed.
int runTests(int argc, char **argv,
             const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication);

} // namespace talvix::testing

// Adds the test class to its executable's run; it takes the place of QTEST_MAIN, once after the class.
#define TALVIX_TEST(Class)                                                                                   \
    static const bool talvixTestAdded = talvix::testing::addTest(                                            \
        Class::staticMetaObject, [] { return std::unique_ptr<QObject>(new Class); })
