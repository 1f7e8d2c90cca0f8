#pragma once

// The QR code of a text: its UTF-8 bytes encoded at the encoder's default
// error correction (medium), each module drawn as a crisp square, the code
// scaled to fit the widget with its aspect kept and a quiet zone around it.
// When no code can be made (a text too long), a faint fill is shown instead.
// Used by the fixed-asset inventory labels and the second-factor setup.

#include <QImage>
#include <QString>
#include <QWidget>

namespace vermix {

class QRCodeView : public QWidget {
    Q_OBJECT

public:
    explicit QRCodeView(const QString& text = {}, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // Whether the current text made a code.
    bool hasCode() const { return !m_code.isNull(); }

    // The code of `text` with each module `moduleSize` pixels wide, black on
    // white with a four-module quiet zone; null when the text cannot be encoded.
    static QImage codeImage(const QString& text, int moduleSize = 8);

    QSize sizeHint() const override { return {180, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QImage m_code; // one pixel per module, quiet zone included
};

} // namespace vermix
