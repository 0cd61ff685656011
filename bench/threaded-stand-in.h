// The web service on a thread of its own, so that a benchmark's CPU column is the UI thread's time alone.
#pragma once

#include <QObject>
#include <QThread>

#include "stand-in.h"

#include <functional>
#include <memory>

namespace talvix::bench {

class ThreadedStandIn
{
public:
    // `setup` runs on the service's thread once it listens: the overrides the benchmark answers with.
    explicit ThreadedStandIn(const std::function<void(standin::StandIn &)> &setup)
    {
        _thread.start();
        run([this, &setup] {
            _service = std::make_unique<standin::StandIn>();
            _service->listen();
            setup(*_service);
        });
    }

    ~ThreadedStandIn()
    {
        run([this] { _service.reset(); });
        _thread.quit();
        _thread.wait();
    }

    standin::StandIn &standIn() { return *_service; }

    // Runs `step` on the service's thread and returns once it is done: what reads or changes the service
    // while it answers (its request log).
    void run(const std::function<void()> &step)
    {
        auto *home = new QObject;
        home->moveToThread(&_thread);
        QMetaObject::invokeMethod(
            home,
            [&step, home] {
                step();
                delete home;
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread _thread;
    std::unique_ptr<standin::StandIn> _service;
};

} // namespace talvix::bench
