#pragma once

// The open panel of the purchases screen: one file, opened with open() and
// awaited, never run in a nested event loop. The view model receives it as its
// OpenPanel seam; tests give the view model a function of their own.

#include "ViewModels/Purchases/PurchasesViewModel.hpp"

#include <QPointer>
#include <QWidget>

namespace vermix {

class InvoiceOpenPanel {
public:
    InvoiceOpenPanel() = delete;

    // A panel over `parent`'s window; closing `parent` while it is open cancels it.
    static PurchasesViewModel::OpenPanel forWidget(QWidget* parent);
};

} // namespace vermix
