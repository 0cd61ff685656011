#include "app-scoped.h"

#include <QCoreApplication>

#include <vector>

namespace talvix {

namespace {
struct Endings
{
    std::vector<std::function<void()>> pending;
    bool hooked = false;
};

// Never destroyed: what is made after the last application is still reachable, and not ended at the exit.
Endings &endings()
{
    static auto *all = new Endings;
    return *all;
}

// Qt calls it from the application's destructor, before anything else there; what an ending makes anew
// is ended too.
void endAll()
{
    Endings &all = endings();
    all.hooked = false;
    while (!all.pending.empty()) {
        const std::function<void()> end = std::move(all.pending.back());
        all.pending.pop_back();
        end();
    }
}
} // namespace

void endWithApplication(std::function<void()> end)
{
    Endings &all = endings();
    all.pending.push_back(std::move(end));
    if (!std::exchange(all.hooked, true))
        qAddPostRoutine(endAll);
}

} // namespace talvix
