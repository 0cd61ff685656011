#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace talvix::testing {

// Adds a test object to this executable. The objects run one after another, in the order they were added
// (the order of the sources), each made just before its run and gone after it.
bool addTest(const QMetaObject &type, std::function<std::unique_ptr<QObject>()> make);

// Runs the test objects added: all of them or, when the command line names test functions, those that have
// one, each given only its own. Returns 0 when every run passed.
int runTests(int argc, char **argv);

} // namespace talvix::testing

// Adds the test class to its executable's run; it takes the place of QTEST_MAIN, once after the class.
#define TALVIX_TEST(Class)                                                                                   \
    static const bool talvixTestAdded = talvix::testing::addTest(                                            \
        Class::staticMetaObject, [] { return std::unique_ptr<QObject>(new Class); })
