#pragma once

// The base of every module's view model: the API client and toasts it talks
// to, one changed() signal, the latest-wins load guard and the write helper.
//
// Writes go through runWrite(): a second start of the same operation while
// the first runs is ignored, the request runs, then on success the state
// changes the operation names, its reload and its toast (after the reload, or
// before it when the operation asks), on failure the error toast; the busy flag
// of the operation falls only after all that. Coroutines keep a QPointer to
// the view model and stop when it is gone.
//
// A form's own checks name the field they refuse (refuseField()), and an add
// that keeps its form open names the form's first field (focusField()): the
// form's view gives that field the keyboard, never leaving it on a button.

#include "Services/ToastService.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace vermix {

class ApiService;

// The request of a write: called once, when the write starts.
template <class T>
using WriteRequest = std::function<QCoro::Task<T>()>;

// What a write does around its request.
template <class T>
struct WriteSteps {
    // The error toast reads prefix + the French error text ("Suppression impossible : ").
    QString failurePrefix;
    // The success toast; an empty text shows none.
    std::function<QString(const T&)> successMessage;
    // What to load again after a success (runs before the toast).
    std::function<QCoro::Task<>()> reload;
    // Whether an error shows its toast (a sheet may show it in place instead).
    bool toastOnFailure = true;
    // The success toast's kind for an answer; none: success.
    std::function<ToastType(const T&)> successType;
    // State changes as soon as the server accepted (close a sheet, clear a
    // selection, keep the answer); the view model notifies right after.
    std::function<void(const T&)> onSuccess;
    // State changes on a failure, given the French error text (a sheet's own
    // error line), before the error toast.
    std::function<void(const QString& error)> onFailure;
    // Shows the success toast before the reload, so that a failed reload
    // reports itself after it.
    bool toastBeforeReload = false;
};

class ModuleViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kToastMs = ToastService::kStandardDurationMs;

    ModuleViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~ModuleViewModel() override;

    // Whether the write named `operation` (with its key, e.g. "post:42") runs.
    bool isWriting(const QString& operation) const { return m_writes.contains(operation); }
    bool isAnyWriteRunning() const { return !m_writes.isEmpty(); }

    // Where a form asks for the keyboard: `form` and `field` are keys its view
    // knows; `serial` moves with each request, so that a view acts once on each.
    struct FieldFocus {
        QString form;
        QString field;
        std::uint64_t serial = 0;
    };
    const FieldFocus& fieldFocus() const { return m_fieldFocus; }
    // The key of a field that its form names by an enumeration.
    template <class E>
    static QString fieldKey(E field)
    {
        return QString::number(static_cast<int>(field));
    }

signals:
    void changed();

protected:
    void notify() { emit changed(); }
    // Sets a field the screen shows; tells the screen only when it changed.
    template <class T, class V>
    bool setField(T& field, V&& value)
    {
        if (field == value)
            return false;
        field = std::forward<V>(value);
        notify();
        return true;
    }
    void showToast(const QString& message, ToastType type);
    // Asks the view of `form` to give the keyboard to `field`.
    void focusField(const QString& form, const QString& field);
    // A form's own refusal of what was typed, before anything is sent: the
    // error toast, and the keyboard to the field at fault.
    void refuseField(const QString& form, const QString& field, const QString& message);
    // The error toast of a refusal, said once: while the same one is still on
    // screen, another press of the refused save adds no copy of it.
    void refuse(const QString& message);
    ApiService& api() const;
    LoadGuard& loads() { return m_loads; }

    // Reads the file an upload sends, on a pool thread, with the write named
    // `operation` counted as running meanwhile: a second start of it is
    // ignored, as during its request. Nothing when it was ignored or the view
    // model went meanwhile; start the write (runWrite) before the next co_await.
    QCoro::Task<std::optional<UploadFile>> readForUpload(QString operation, QString path, qint64 maxBytes);

    // GCC 12 destroys a lambda's std::function twice when it is made inside the
    // co_await expression: name the request and steps before the call.
    //
    // Runs one write; answers its outcome, or an outcome with `ignored` set when
    // the same operation was already running. `request` is called only when the
    // write starts.
    template <class T>
    QCoro::Task<Outcome<T>> runWrite(QString operation, std::function<QCoro::Task<T>()> request,
                                     WriteSteps<T> steps = {})
    {
        if (m_writes.contains(operation)) {
            Outcome<T> ignored;
            ignored.ignored = true;
            co_return ignored;
        }
        QPointer<ModuleViewModel> self(this);
        m_writes.insert(operation);
        notify();
        Outcome<T> result = co_await attempt(request());
        if (!self)
            co_return result;
        if (result.ok()) {
            if (steps.onSuccess) {
                steps.onSuccess(*result.value);
                notify();
            }
            const auto toast = [&] {
                if (!steps.successMessage)
                    return;
                const QString message = steps.successMessage(*result.value);
                if (!message.isEmpty())
                    showToast(message, steps.successType ? steps.successType(*result.value) : ToastType::success);
            };
            if (steps.toastBeforeReload)
                toast();
            if (steps.reload) {
                co_await steps.reload();
                if (!self)
                    co_return result;
            }
            if (!steps.toastBeforeReload)
                toast();
        } else {
            if (steps.onFailure)
                steps.onFailure(result.error);
            if (steps.toastOnFailure)
                showToast(steps.failurePrefix + result.error, ToastType::error);
        }
        m_writes.remove(operation);
        notify();
        co_return result;
    }

private:
    ApiService* m_api; // owned by the application state, which outlives every screen
    QPointer<ToastService> m_toast;
    quint64 m_session = 0;
    LoadGuard m_loads;
    QSet<QString> m_writes;
    FieldFocus m_fieldFocus;
};

} // namespace vermix
