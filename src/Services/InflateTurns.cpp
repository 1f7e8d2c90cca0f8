#include "Services/InflateTurns.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <deque>
#include <utility>

namespace vermix::InflateTurns {
namespace {

using namespace std::chrono_literals;

// The inflating one turn of the event loop may hold the window for.
constexpr std::chrono::nanoseconds kTurnTime = 3ms;

struct Job {
    QPointer<QObject> owner;
    std::function<bool(qsizetype)> step;
};

struct Turns {
    std::deque<Job> jobs;
    bool turnQueued = false;
};

Turns& turns()
{
    static Turns shared;
    return shared;
}

void runTurn();

void queueTurn()
{
    Turns& t = turns();
    if (t.turnQueued || t.jobs.empty())
        return;
    t.turnQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { runTurn(); }, Qt::QueuedConnection);
}

void runTurn()
{
    Turns& t = turns();
    t.turnQueued = false;
    QElapsedTimer clock;
    clock.start();
    // Each job in turn, one step each, until the turn's time is spent: at
    // least one step per turn, so that every answer gets on.
    while (!t.jobs.empty()) {
        Job job = std::move(t.jobs.front());
        t.jobs.pop_front();
        if (job.owner && job.step(kStepBytes))
            t.jobs.push_back(std::move(job));
        if (std::chrono::nanoseconds(clock.nsecsElapsed()) >= kTurnTime)
            break;
    }
    queueTurn();
}

} // namespace

void queue(QObject* owner, std::function<bool(qsizetype budget)> step)
{
    turns().jobs.push_back(Job {owner, std::move(step)});
    queueTurn();
}

} // namespace vermix::InflateTurns
