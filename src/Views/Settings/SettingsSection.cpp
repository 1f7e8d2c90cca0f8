/*
 * Lays out a titled group, a caption above a glass panel, and lets callers append rows to it. Rows
 * and dividers go to the bottom of m_rows, so the order of the calls is the order on screen.
 */
#include "Views/Settings/SettingsSection.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

SettingsSection::SettingsSection(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title = theme::makeLabel(title.toUpper(), theme::font(TextStyle::Headline), theme::black(0.55));
    // Keeps the original casing, since a screen reader may spell out a word in capitals.
    m_title->setAccessibleName(title);
    column->addWidget(m_title);
    auto* body = new QWidget;
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(12);
    column->addWidget(glassPanel(body, 16, 0.0));
    setAccessibleName(title);
}

void SettingsSection::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void SettingsSection::addRow(QLayout* row)
{
    // The layout must not already have a parent; its widgets become children of the panel's body.
    m_rows->addLayout(row);
}

QWidget* SettingsSection::addDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // Alpha runs to 255 here, so 25 is about 10 % black.
    line->setStyleSheet(QStringLiteral("QFrame { border: none; background: rgba(0,0,0,25); }"));
    m_rows->addWidget(line);
    return line;
}

QWidget* SettingsSection::labelledRow(const QString& label, QLabel** valueOut)
{
    // Has no parent until the caller passes it to addRow(). valueOut must not be null; the label
    // it receives lives only as long as this row.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(theme::makeLabel(label, theme::font(TextStyle::Body), theme::black(0.86)));
    layout->addStretch(1);
    auto* value = theme::makeLabel(QString(), theme::font(TextStyle::Body), theme::black(0.75));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(value);
    *valueOut = value;
    return row;
}

} // namespace vermix
