#pragma once

// The file panel a screen puts up for real, no test standing for the user:
// found once it is shown, and checked to stand over the window that asked for
// it (its child window, which a window manager keeps above it, centred on it).
//
//     const testing::RealFilePanels real;
//     screen->exportButton()->click();
//     QFileDialog* panel = testing::shownFilePanel();
//     EXPECT_TRUE(testing::standsOver(*panel, *screen->window()));

#include "Views/DesignSystem/FilePanels.hpp"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vermix::testing {

// The real dialogs while it lives, whatever a test put in their place before;
// a panel still up at its end is cancelled.
struct RealFilePanels {
    RealFilePanels()
    {
        OpenPanel::setChooserForTesting({});
        SavePanel::setChooserForTesting({});
    }
    ~RealFilePanels()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
    }
    RealFilePanels(const RealFilePanels&) = delete;
    RealFilePanels& operator=(const RealFilePanels&) = delete;
};

// The file panel shown, once there is one; null when none comes.
inline QFileDialog* shownFilePanel()
{
    QFileDialog* shown = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                shown = dialog;
        return shown != nullptr;
    }, 10000);
    return shown;
}

// The view that lists `panel`'s folder (its list or its details, whichever shows).
inline QAbstractItemView* shownListing(const QFileDialog& panel)
{
    const QAbstractItemModel* listing = panel.proxyModel();
    if (!listing)
        listing = panel.findChild<QFileSystemModel*>();
    for (QAbstractItemView* view : panel.findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->model() == listing && !qobject_cast<QHeaderView*>(view))
            return view;
    return nullptr;
}

// The entry `name` of the folder `view` lists, once it is listed (the panel
// reads folders on a thread of its own); an invalid index when it does not come.
inline QModelIndex listedEntry(const QAbstractItemView& view, const QString& name)
{
    QModelIndex found;
    QTest::qWaitFor([&] {
        const QAbstractItemModel* model = view.model();
        for (int row = 0; row < model->rowCount(view.rootIndex()); ++row)
            if (const QModelIndex entry = model->index(row, 0, view.rootIndex()); entry.data().toString() == name)
                found = entry;
        return found.isValid();
    }, 10000);
    return found;
}

// `panel` is a child window of `window`: the window system has `window` as
// the panel's transient parent, and the panel is centred on it.
inline ::testing::AssertionResult standsOver(const QWidget& panel, const QWidget& window)
{
    const QWindow* handle = panel.windowHandle();
    if (!handle)
        return ::testing::AssertionFailure() << "the panel has no window";
    if (!window.windowHandle() || handle->transientParent() != window.windowHandle())
        return ::testing::AssertionFailure()
               << "the panel's transient parent is "
               << (handle->transientParent() ? handle->transientParent()->objectName().toStdString() + " ("
                                                   + handle->transientParent()->metaObject()->className() + ")"
                                             : std::string("none"))
               << ", not the window that asked";
    const QPoint off = panel.geometry().center() - window.geometry().center();
    if (std::abs(off.x()) > 12 || std::abs(off.y()) > 12)
        return ::testing::AssertionFailure() << "the panel's centre is " << off.x() << "," << off.y()
                                             << " away from the window's";
    return ::testing::AssertionSuccess();
}

} // namespace vermix::testing
