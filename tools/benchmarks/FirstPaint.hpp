#pragma once

// For the start-up probes: notices the first paint inside a target widget and,
// unless told otherwise, ends the process right there (teardown is not part of
// start-up). It watches the whole application: the target itself may never be
// painted when its children cover it, so the first paint inside it counts.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

class FirstPaint : public QObject {
public:
    QPointer<QWidget> target;
    bool exitOnPaint = true;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && target && widget && (widget == target || target->isAncestorOf(widget))) {
            if (exitOnPaint)
                ::_exit(0);
            painted = true;
        }
        return false;
    }
};
