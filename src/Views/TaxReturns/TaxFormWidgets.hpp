#pragma once

// The small views of the tax-return forms: section title, two-column grid,
// the French amount field, a box field, a rate line (base and tax), a
// read-only figure row and a figure tile. They show what they are given and
// hand edits back through signals; they know no view model.

#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>

#include <optional>

namespace vermix {

// A section heading in bold caption type, in the accent colour.
QLabel* declarationSectionTitle(const QString& text);

// Lays `cells` out in two equal columns, row by row.
QGridLayout* formGrid(const std::vector<QWidget*>& cells);

// "%.2f €": the read-only amount format.
QString figureText(double value);

// A line edit that shows an amount the French way ("1 250,50") and reads it
// back, with spaces, a comma or a point and a euro sign, when the edit ends:
// Return, the keyboard going anywhere else, or finishEdit(). The amount read
// is the one shown (to the cent). Text that does not read stays as typed,
// drawn in red, and is reported; the amount keeps its last value. While the
// user is typing, a new amount from outside changes the amount behind the
// field, never the text.
class AmountField : public QLineEdit {
    Q_OBJECT

public:
    explicit AmountField(const QString& hint, QWidget* parent = nullptr);

    // Shows `value` unless the user is typing in the field; text that does not
    // read stays while `keepUnreadable` holds.
    void setValue(double value, bool keepUnreadable = false);
    double value() const { return m_value; }
    bool holdsUnreadableText() const { return m_unreadable; }
    // Ends the edit under way as leaving the field does.
    void finishEdit();

signals:
    // A new amount was typed.
    void edited(double value);
    void unreadable(const QString& typed);
    // The text reads again (or was replaced by a value).
    void readable();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setUnreadable(bool unreadable);

    double m_value = 0;
    bool m_unreadable = false;
    bool m_editing = false;
    // Hidden under the keyboard (its form gave way to a reload): the
    // keyboard comes back with the form unless it went on elsewhere.
    bool m_resumeWhenShown = false;
    QPointer<QWidget> m_focusHeir;
    QMetaObject::Connection m_heirWatch;
};

// The label above an amount field.
class TvaField : public QWidget {
    Q_OBJECT

public:
    TvaField(const QString& label, QWidget* parent = nullptr);
    AmountField* field() const { return m_field; }
    void setValue(double value, bool keepUnreadable = false) { m_field->setValue(value, keepUnreadable); }
    void setEditable(bool editable) { m_field->setEnabled(editable); }

private:
    AmountField* m_field = nullptr;
};

// A VAT line: its label, the base and the tax.
class TvaRateRow : public QWidget {
    Q_OBJECT

public:
    TvaRateRow(const QString& label, QWidget* parent = nullptr);
    AmountField* baseField() const { return m_base; }
    AmountField* taxField() const { return m_tax; }
    void setValues(double base, double tax, bool keepBase = false, bool keepTax = false);
    void setEditable(bool editable);

private:
    AmountField* m_base = nullptr;
    AmountField* m_tax = nullptr;
};

// A read-only row: label, space, amount.
class TvaFigureRow : public QWidget {
    Q_OBJECT

public:
    TvaFigureRow(const QString& label, QWidget* parent = nullptr);
    void set(double value, bool bold, const QColor& tint);
    QString valueText() const;
    bool isBold() const { return m_bold; }
    QColor valueColour() const;

private:
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    bool m_bold = false;
};

// A figure on a light tile: label and amount.
class KpiTile : public FilledBox {
    Q_OBJECT

public:
    KpiTile(const QString& label, QWidget* parent = nullptr);
    // A plain black tint shows the value in black at 85 %.
    void set(double value, const QColor& tint);
    QString valueText() const;
    QColor valueColour() const;

private:
    QLabel* m_value = nullptr;
};

} // namespace vermix
