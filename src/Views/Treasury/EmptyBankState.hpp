#pragma once

// Shown in place of the dashboard while no bank is connected: the invitation
// to connect one through the aggregator, and "Connecter ma banque", which
// asks the server for the aggregator's page and opens it in the browser.

#include <QPointer>
#include <QWidget>

namespace vermix {

class GlassPrimaryButton;
class TreasuryViewModel;

class EmptyBankState : public QWidget {
    Q_OBJECT

public:
    explicit EmptyBankState(TreasuryViewModel& vm, QWidget* parent = nullptr);

    GlassPrimaryButton* connectButton() const { return m_connect; }

private:
    QPointer<TreasuryViewModel> m_vm;
    GlassPrimaryButton* m_connect = nullptr;
};

} // namespace vermix
