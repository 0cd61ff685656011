/*
 * Collects test classes through addTest() and runs them in runTests(). Function names on the
 * command line choose the classes, and each chosen class gets the arguments without the names that
 * only other classes have. A single chosen class runs in this process; several run one after
 * another, each in a forked child whose exit status counts towards the result.
 */
#include "test-run.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace talvix::testing {

namespace {
struct Entry
{
    const QMetaObject *type;
    std::function<std::unique_ptr<QObject>()> make;
};

// A static inside the function is built on first use, so addTest() can be called from static
// initialisers in other sources, whatever their order.
QList<Entry> &entries()
{
    static QList<Entry> added;
    return added;
}

// Whether `type` has a test function of this name; a data tag after a colon is left out.
bool hasFunction(const QMetaObject &type, const char *argument)
{
    // "ticketReads:both ids" is looked up as "ticketReads".
    const QByteArray name = QByteArray(argument).split(':').first();
    for (int i = 0; i < type.methodCount(); ++i) {
        const QMetaMethod method = type.method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private &&
            method.parameterCount() == 0 && method.name() == name)
            return true;
    }
    return false;
}

bool namesAFunction(const char *argument)
{
    return std::any_of(entries().cbegin(), entries().cend(),
                       [argument](const Entry &entry) { return hasFunction(*entry.type, argument); });
}

// The command line for one test object: another object's functions would count as unknown there.
std::vector<char *> argumentsFor(const Entry &entry, int argc, char **argv)
{
    std::vector<char *> arguments{argv[0]};
    // An option such as "-v2" names no function of any class, so it is passed on to each of them.
    std::copy_if(argv + 1, argv + argc, std::back_inserter(arguments), [&entry](const char *argument) {
        return hasFunction(*entry.type, argument) || !namesAFunction(argument);
    });
    return arguments;
}

int run(const Entry &entry, std::vector<char *> arguments,
        const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication)
{
    // QCoreApplication keeps a reference to the count, so the variable has to outlive it. The test
    // object is declared last and so is destroyed while the application still exists.
    int count = int(arguments.size());
    const std::unique_ptr<QCoreApplication> application = makeApplication(count, arguments.data());
    const std::unique_ptr<QObject> test = entry.make();
    return QTest::qExec(test.get(), count, arguments.data());
}
} // namespace

bool addTest(const QMetaObject &type, std::function<std::unique_ptr<QObject>()> make)
{
    entries().append({&type, std::move(make)});
    return true;
}

int runTests(int argc, char **argv,
             const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication)
{
    // When no argument names a function, all classes run.
    const bool named = std::any_of(argv + 1, argv + argc, namesAFunction);
    QList<const Entry *> chosen;
    for (const Entry &entry : entries()) {
        if (!named || std::any_of(argv + 1, argv + argc, [&entry](const char *argument) {
                return hasFunction(*entry.type, argument);
            }))
            chosen << &entry;
    }
    if (chosen.size() == 1)
        return run(*chosen.first(), argumentsFor(*chosen.first(), argc, argv), makeApplication);

    int status = 0;
    for (const Entry *entry : chosen) {
        std::fflush(nullptr); // or the child writes what is buffered once more
        const pid_t child = fork();
        // The child has to exit here, or it would go on with the loop and fork children of its
        // own.
        if (child == 0)
            std::exit(run(*entry, argumentsFor(*entry, argc, argv), makeApplication));
        int ended = 0;
        // A failed fork, a failed wait, a child ended by a signal and a nonzero exit all count as
        // failure, and the remaining classes still run.
        if (child < 0 || waitpid(child, &ended, 0) != child || !WIFEXITED(ended) || WEXITSTATUS(ended) != 0)
            status = 1;
    }
    return status;
}

} // namespace talvix::testing
