#pragma once

// Shown in place of the dashboard while no bank is connected: the invitation
// to connect one through the aggregator.

#include <QWidget>

namespace vermix {

class EmptyBankState : public QWidget {
    Q_OBJECT

public:
    explicit EmptyBankState(QWidget* parent = nullptr);
};

} // namespace vermix
