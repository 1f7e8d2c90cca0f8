#pragma once

// The frame of the modal sheets: a window-modal dialog on a white background
// and, for the form sheets, their column with the bold title on top.

#include <QString>

class QDialog;
class QVBoxLayout;

namespace vermix::sheetframe {

// Window title, window-modal, white background on the light palette.
void dress(QDialog& sheet, const QString& title);

// dress() and the sheet's column: 28 px margins, 16 px between blocks, the
// dialog sized to its content, the title in bold Title 3 first.
QVBoxLayout* titledColumn(QDialog& sheet, const QString& title);

} // namespace vermix::sheetframe
