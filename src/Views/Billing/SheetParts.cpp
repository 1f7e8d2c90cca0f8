/*
 * Builds the small widgets that the billing sheets are put together from, styled through the
 * theme. The functions keep no state: each returns widgets that the caller places and connects. A
 * field sends the user's typing to a callback, and setIfDifferent() brings text the other way.
 */
#include "Views/Billing/SheetParts.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

namespace vermix::sheetparts {

QLabel* title(const QString& text)
{
    return theme::makeLabel(text, theme::font(theme::TextStyle::Title3, QFont::Bold), theme::black(0.9));
}

QLineEdit* field(const QString& hint, std::function<void(const QString&)> write, QWidget* context,
                 const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(name.isEmpty() ? hint : name);
    // textEdited fires for the user's typing and not for setText(), so text set through
    // setIfDifferent() does not come back to `write`. The connection ends when `context` is
    // destroyed, which protects whatever the callback captures from it.
    QObject::connect(edit, &QLineEdit::textEdited, context, std::move(write));
    return edit;
}

QWidget* labelledRow(const QString& label, QLineEdit* field, int width, bool percent)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* text = theme::makeLabel(label, theme::font(theme::TextStyle::Body), theme::black(0.85));
    text->setBuddy(field);
    layout->addWidget(text);
    field->setFixedWidth(width);
    // The visible label is a better spoken name than a hint, so it replaces a name that is empty
    // or merely repeats the placeholder. A name given explicitly to field() is kept.
    if (field->accessibleName().isEmpty() || field->accessibleName() == field->placeholderText())
        field->setAccessibleName(label);
    layout->addWidget(field);
    if (percent)
        layout->addWidget(theme::makeLabel(QStringLiteral("%"), theme::font(theme::TextStyle::Body), theme::black(0.85)));
    layout->addStretch(1);
    return row;
}

QPushButton* cancelButton()
{
    auto* button = new QPushButton(QStringLiteral("Annuler"));
    button->setAccessibleName(QStringLiteral("Annuler"));
    return button;
}

// Neither button is connected here; the caller does so through the returned pointers.
ActionRow actionRow(QVBoxLayout* column, const QString& confirmLabel)
{
    ActionRow row;
    auto* buttons = new QHBoxLayout;
    row.cancel = cancelButton();
    buttons->addWidget(row.cancel);
    buttons->addStretch(1);
    row.confirm = new GlassPrimaryButton(confirmLabel);
    row.confirm->setAccessibleName(confirmLabel);
    buttons->addWidget(row.confirm);
    column->addLayout(buttons);
    return row;
}

QPushButton* segment(const QString& label, const QString& accessibleName)
{
    auto* button = new QPushButton(label);
    // Checkable but in no group: making the segments exclusive is up to the caller.
    button->setCheckable(true);
    button->setAccessibleName(accessibleName);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid rgba(0,0,0,0.15); padding: 4px 12px; background: rgba(255,255,255,0.6); }"
        "QPushButton:checked { background: palette(highlight); color: white; }"));
    return button;
}

void setIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace vermix::sheetparts
