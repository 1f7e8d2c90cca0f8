/*
 * Fits the height of a plain text editor to its content: each change of the document's size calls
 * fit(), which clamps the line count and fixes the height.
 */
#include "Views/Billing/GrowingNotesField.hpp"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <algorithm>

namespace vermix {

GrowingNotesField::GrowingNotesField(const QString& hint, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
    // Sets the starting height, before any size change is signalled.
    fit();
}

void GrowingNotesField::setTextIfDifferent(const QString& text)
{
    if (toPlainText() != text)
        setPlainText(text);
}

void GrowingNotesField::fit()
{
    // The plain text layout measures its document in lines.
    const int lines = std::clamp(int(document()->documentLayout()->documentSize().height()), 2, 4);
    m_lines = lines;
    const int lineHeight = fontMetrics().lineSpacing();
    const QMargins margins = contentsMargins();
    // For example, 7 lines clamp to 4; with 16 pixel lines, a document margin of 4 and no contents
    // margins, that gives 64 + 8 + 2 = 74.
    setFixedHeight(lines * lineHeight + int(document()->documentMargin() * 2) + margins.top() + margins.bottom() + 2);
}

} // namespace vermix
