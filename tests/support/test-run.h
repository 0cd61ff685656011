#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace talvix::testing {

// How long a wait on a condition may last, in milliseconds as QTest takes them: generous, since a machine
// kept busy by other builds can take many seconds where a quiet one takes none, and a passing run never
// waits for the limit. A test that measures nothing waits this long.
inline constexpr int kPatience = 60000;

// QTest::qWaitFor with the patience above.
template <typename Condition> bool waitFor(Condition condition)
{
    return QTest::qWaitFor(std::move(condition), kPatience);
}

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

// The QTRY_ macros without a deadline of their own wait as long as waitFor does. Every test includes this
// header, after QTest, so the defaults are replaced once for all.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, talvix::testing::kPatience)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, talvix::testing::kPatience)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, talvix::testing::kPatience)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, talvix::testing::kPatience)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, talvix::testing::kPatience)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, talvix::testing::kPatience)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, talvix::testing::kPatience)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, talvix::testing::kPatience)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, talvix::testing::kPatience)
