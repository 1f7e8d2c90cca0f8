#pragma once

// The tour's hook for a module's screens: each module with tabs or sheets to
// show writes one step (tools/tour/<Module>Tour.cpp) and adds one line to
// moduleTours(). The step shoots its screen's states in order; it returns false
// as soon as the session ended (the tour then ends on the sign-in screen).

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace vermix {
class AppState;
}

namespace vermix::tour {

// Runs the event loop until `done` holds or `ms` pass; false on time-out.
bool waitUntil(const std::function<bool()>& done, int ms);

// What a step may do with the running tour.
class TourStage {
public:
    virtual ~TourStage() = default;
    // The window as the user sees it, sheets and popovers drawn where they stand,
    // saved as "NN-<name>.png"; false when it could not be written.
    virtual bool shoot(const QString& name) = 0;
    // Lets reads answer and layouts settle; false when the session ended meanwhile.
    virtual bool settle(int ms) = 0;
    virtual bool settle() = 0;
    virtual bool signedIn() const = 0;
    virtual AppState& state() const = 0;
    // Picks a sidebar entry; false when the session ended.
    virtual bool select(const QString& id) = 0;
    // The module screen shown now; null once the session ended. Never keep it
    // across a turn of the event loop.
    virtual QWidget* detail() const = 0;

    template <class T>
    T* inDetail() const
    {
        QWidget* shown = detail();
        if (!shown)
            return nullptr;
        if (auto* self = qobject_cast<T*>(shown))
            return self;
        return shown->findChild<T*>();
    }
};

using ModuleTourStep = bool (*)(TourStage&);

// The modules whose screen shows more than its first state, by sidebar id.
const std::vector<std::pair<QString, ModuleTourStep>>& moduleTours();

// Fixes what the steps need before Vermix starts (the day the sample data is seen from).
void prepareModuleTours(const QDate& sampleDay);

// On the settings screen: the second factor's setup sheet, shown only when the
// account signed in has no second factor (it is left unconfirmed). False when
// the session ended.
bool visitTwoFactorSetup(TourStage& stage);

} // namespace vermix::tour
