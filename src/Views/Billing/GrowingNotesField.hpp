#pragma once

// A notes field that grows from two to four lines as its text grows, then
// scrolls. Tab moves the focus on rather than typing a tab.

#include <QPlainTextEdit>

namespace vermix {

class GrowingNotesField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit GrowingNotesField(const QString& hint, QWidget* parent = nullptr);

    // Replaces the text unless it is already the same (keeps the cursor while typing).
    void setTextIfDifferent(const QString& text);
    // Lines of text the field shows now (2 to 4).
    int visibleLines() const { return m_lines; }

private:
    void fit();

    int m_lines = 2;
};

} // namespace vermix
