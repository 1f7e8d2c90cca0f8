#pragma once

// The small building blocks of the HR screen: the status colours and
// capsule, the indicator card, the titled panels (mini panel, list panel with
// its action), the count row, the detail row, the empty texts, and the form
// fields bound to the view model's texts (labelled field, value picker,
// employee picker). Every server or user text is shown as plain text.

#include "ViewModels/Hr/HrViewModel.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QVBoxLayout;

namespace vermix::hrui {

// Green for active/approved/validated/paid, orange for pending/submitted/draft,
// red for refused/rejected/terminated, blue for on_leave, else black at 50 %.
QColor statusColor(const QString& status);
// The capsule: bold caption-2 label in the colour, on the colour at 12 %.
void paintStatusPill(QPainter& painter, const QRect& box, const QString& label, const QString& status);
QSize statusPillSize(const QString& label);

class HrStatusPill : public QWidget {
    Q_OBJECT
public:
    HrStatusPill(const QString& label, const QString& status, QWidget* parent = nullptr);
    const QString& label() const { return m_label; }
    QColor colour() const { return statusColor(m_status); }
    QSize sizeHint() const override { return statusPillSize(m_label); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_status;
};

// Symbol in the tint, the value in bold 24, the title in grey caption.
class HrKpiCard : public QWidget {
    Q_OBJECT
public:
    HrKpiCard(const QString& title, const QString& value, const QString& icon, const QColor& tint,
              QWidget* parent = nullptr);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_value = nullptr;
};

// A glass panel with a headline title over its content.
struct HrMiniPanel {
    QWidget* widget = nullptr;
    QVBoxLayout* content = nullptr;
};
HrMiniPanel makeMiniPanel(const QString& title);

// A glass panel: headline title, the action in the accent colour, the content below.
struct HrListPanel {
    QWidget* widget = nullptr;
    QPushButton* action = nullptr;
    QVBoxLayout* content = nullptr;
};
HrListPanel makeListPanel(const QString& title, const QString& actionTitle);

// "label ........ value" in callout type.
QWidget* makeCountRow(const QString& label, std::int64_t value);
// Icon, title, subtitle and capsule; the trailing text on the right.
QWidget* makeRow(const QString& icon, const QString& title, const QString& subtitle, const QString& status,
                 const QString& trailing);
// The tray symbol over a grey text, centred.
QWidget* makeEmptyState(const QString& text);
QLabel* makeEmptyInline(const QString& text);

// A caption label over a glass text field bound to one of the view model's texts.
class HrField : public QWidget {
    Q_OBJECT
public:
    HrField(HrViewModel& vm, const QString& label, HrText field, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    // Shows the view model's text when it moved (never while it is the same: the cursor stays).
    void refresh();

private:
    HrViewModel& m_vm;
    HrText m_field;
    QLineEdit* m_edit = nullptr;
};

// A caption label over a picker of fixed wire codes, shown as written.
class HrPicker : public QWidget {
    Q_OBJECT
public:
    HrPicker(HrViewModel& vm, const QString& label, HrText field, const QStringList& values,
             QWidget* parent = nullptr);
    QComboBox* combo() const { return m_combo; }
    void refresh();

private:
    HrViewModel& m_vm;
    HrText m_field;
    QComboBox* m_combo = nullptr;
};

// "Collaborateur" over a picker of the employees; it can choose, never clear.
class HrEmployeePicker : public QWidget {
    Q_OBJECT
public:
    HrEmployeePicker(HrViewModel& vm, HrForm form, QWidget* parent = nullptr);
    QComboBox* combo() const { return m_combo; }
    void refresh();

private:
    HrViewModel& m_vm;
    HrForm m_form;
    QComboBox* m_combo = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix::hrui
