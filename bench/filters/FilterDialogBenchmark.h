#pragma once

#include <QApplication>
#include <QString>

// The benchmark's application: times every event the event loop delivers, from the moment it is
// handed to its receiver until the receiver returns, including everything the delivery sets off
// (painting, slots, queued calls). Deliveries nested inside another count with the outer one.
class TTimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // The longest delivery since the last Restart(): its wall-clock time and what was delivered to
    // whom; and the longest time this thread spent on the processor during one delivery (without
    // the times other processes had the core).
    struct TDelivery {
        double wallMs = 0;
        QString what;
        double cpuMs = 0;
    };
    void Restart() { m_longest = {}; }
    const TDelivery &Longest() const { return m_longest; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    int m_depth = 0;
    TDelivery m_longest;
};

// The filter dialog on screen during runs of 50 slider steps, each run followed by an idle run
// as long; in milliseconds, the median over the runs of each run's longest time.
struct TDialogStalls {
    double previewComputation; // one preview computed on the user-interface thread
    double longestDelivery;    // the longest event delivery
    double longestDeliveryCpu; // the longest processor time of one delivery
    double idleDelivery;       // the same in the idle runs
    double idleDeliveryCpu;
    double longestGap;         // the longest gap between two ticks of a 1 ms timer
    double idleGap;
    double longestStep;        // the longest time one slider step kept the thread
    double medianStep;         // the median of all steps
    int runs;
    QString longestWhat;       // what the longest delivery of all runs delivered
};

TDialogStalls FilterDialogStalls(TTimedApplication &app);
