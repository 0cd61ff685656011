#pragma once

#include <QtGlobal>

namespace talvix {

// Lets only the newest of overlapping loads of one thing apply its reply. Each load takes a ticket when it
// starts and, after every wait, applies its result only while its ticket is still the newest:
//
//     const NewestLoad::Ticket ticket = _loads.start();
//     auto reply = co_await service.fetch();
//     if (!self || !_loads.isNewest(ticket))
//         co_return; // closed, or a later load took over
class NewestLoad
{
public:
    using Ticket = quint64;

    Ticket start() { return ++_newest; }
    bool isNewest(Ticket ticket) const { return ticket == _newest; }
    // The ticket of the newest load, or of the last supersede.
    Ticket newest() const { return _newest; }
    // Every load under way stops applying (the thing it loads was replaced or dropped).
    void supersede() { ++_newest; }

private:
    Ticket _newest = 0;
};

} // namespace talvix
