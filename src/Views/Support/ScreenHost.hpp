#pragma once

// The host of one module screen in the shell's detail panel. The screen's view
// model is made the first time the host is shown, then its view (which takes
// the view model by reference) inside a clear scrolling area, then the view
// model's first load starts. The widgets are deleted before the view model, so
// no view ever reads a destroyed model; leaving the screen deletes both.
//
// A module adds ONE line to the shell's screen table (src/Views/Shell/ShellView.cpp):
//     {"treasury", hostScreen<TreasuryViewModel, TreasuryView>},
// where TreasuryViewModel(ApiService&, ToastService&, QObject* = nullptr)
// derives from ModuleViewModel and TreasuryView(TreasuryViewModel&) is the frame.

#include "ViewModels/AppState.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;

namespace vermix {

class ScreenHost : public QWidget {
    Q_OBJECT

public:
    using MakeViewModel = std::function<std::unique_ptr<QObject>()>;
    using MakeView = std::function<QWidget*(QObject& viewModel)>;
    using Start = std::function<void(QObject& viewModel)>;

    ScreenHost(MakeViewModel makeViewModel, MakeView makeView, Start start = {}, QWidget* parent = nullptr);
    ~ScreenHost() override;

    // Null until the host is first shown.
    QObject* viewModelObject() const { return m_viewModel.get(); }
    template <class ViewModel>
    ViewModel* viewModel() const
    {
        return qobject_cast<ViewModel*>(m_viewModel.get());
    }
    QWidget* viewWidget() const { return m_view; }
    template <class View>
    View* view() const
    {
        return qobject_cast<View*>(m_view.data());
    }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    MakeViewModel m_makeViewModel;
    MakeView m_makeView;
    Start m_start;
    std::unique_ptr<QObject> m_viewModel;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_view;
};

// A host whose view model `make` builds; the view is View(ViewModel&) and the
// first load is `start` when given, else the view model's load() when it has one.
template <class ViewModel, class View>
ScreenHost* makeScreenHost(std::function<std::unique_ptr<ViewModel>()> make, QWidget* parent,
                           std::function<void(ViewModel&)> start = {})
{
    return new ScreenHost(
        [make = std::move(make)]() -> std::unique_ptr<QObject> { return make(); },
        [](QObject& vm) -> QWidget* { return new View(static_cast<ViewModel&>(vm)); },
        [start = std::move(start)](QObject& vm) {
            auto& model = static_cast<ViewModel&>(vm);
            if (start)
                start(model);
            else if constexpr (requires(ViewModel& m) { m.load(); })
                model.load();
        },
        parent);
}

// The screen table's maker for a module view model built from the API client
// and the toasts.
template <class ViewModel, class View>
QWidget* hostScreen(AppState& state, QWidget* parent)
{
    return makeScreenHost<ViewModel, View>(
        [&state] { return std::make_unique<ViewModel>(state.api(), state.toast()); }, parent);
}

// The same for a view model whose first load is another method:
//     hostScreenLoading<SimulatorViewModel, SimulatorView, &SimulatorViewModel::loadBaseline>
template <class ViewModel, class View, auto firstLoad>
QWidget* hostScreenLoading(AppState& state, QWidget* parent)
{
    return makeScreenHost<ViewModel, View>(
        [&state] { return std::make_unique<ViewModel>(state.api(), state.toast()); }, parent,
        [](ViewModel& vm) { (vm.*firstLoad)(); });
}

} // namespace vermix
