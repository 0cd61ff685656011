#include "test-run.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QTest>

#include <algorithm>
#include <vector>

namespace talvix::testing {

namespace {
struct Entry
{
    const QMetaObject *type;
    std::function<std::unique_ptr<QObject>()> make;
};

QList<Entry> &entries()
{
    static QList<Entry> added;
    return added;
}

// Whether `type` has a test function of this name; a data tag after a colon is left out.
bool hasFunction(const QMetaObject &type, const char *argument)
{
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
} // namespace

bool addTest(const QMetaObject &type, std::function<std::unique_ptr<QObject>()> make)
{
    entries().append({&type, std::move(make)});
    return true;
}

int runTests(int argc, char **argv)
{
    const bool named = std::any_of(argv + 1, argv + argc, namesAFunction);
    int status = 0;
    for (const Entry &entry : entries()) {
        // Another object's functions would count as unknown here.
        std::vector<char *> arguments{argv[0]};
        bool hasOne = false;
        for (char **argument = argv + 1; argument != argv + argc; ++argument) {
            const bool own = hasFunction(*entry.type, *argument);
            hasOne = hasOne || own;
            if (own || !namesAFunction(*argument))
                arguments.push_back(*argument);
        }
        if (named && !hasOne)
            continue;
        const std::unique_ptr<QObject> test = entry.make();
        status |= QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    return status;
}

} // namespace talvix::testing
