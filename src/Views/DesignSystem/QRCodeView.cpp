/*
 * Encodes a text into a small image with one pixel per module, then enlarges it, on screen in
 * paintEvent() or into a standalone picture in codeImage(). Both paths share moduleImage(), whose
 * null result stands for "no code": painting falls back to a faint fill and codeImage() hands the
 * null on.
 */
#include "Views/DesignSystem/QRCodeView.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

#include <exception>
#include <vector>

namespace vermix {

namespace {

constexpr int kQuietModules = 4;

// One pixel per module.
QImage moduleImage(const QString& text)
{
    if (text.isEmpty())
        return {};
    try {
        const QByteArray utf8 = text.toUtf8();
        const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
        const auto code = qrcodegen::QrCode::encodeBinary(bytes, qrcodegen::QrCode::Ecc::MEDIUM);
        const int size = code.getSize();
        // The smallest code has 21 modules a side, which makes 21 + 2 * 4 = 29 pixels here.
        const int side = size + 2 * kQuietModules;
        QImage image(side, side, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (code.getModule(x, y))
                    image.setPixel(x + kQuietModules, y + kQuietModules, qRgb(0, 0, 0));
        return image;
    } catch (const std::exception&) {
        return {}; // too long for any version of the code
    }
}

} // namespace

QRCodeView::QRCodeView(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Code QR"));
    setText(text);
}

void QRCodeView::setText(const QString& text)
{
    // Setting the same text again does nothing, unless it is a non-empty text that gave no code:
    // that one is encoded again.
    if (text == m_text && (!m_code.isNull() || text.isEmpty()))
        return;
    m_text = text;
    m_code = moduleImage(text);
    setAccessibleDescription(text);
    update();
}

QImage QRCodeView::codeImage(const QString& text, int moduleSize)
{
    const QImage modules = moduleImage(text);
    if (modules.isNull())
        return {};
    // The fast transformation copies the nearest pixel without blending, so modules stay
    // hard-edged: 29 modules at 8 give 232 pixels.
    return modules.scaled(modules.size() * moduleSize, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void QRCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = std::min(width(), height());
    if (m_code.isNull()) {
        painter.fillRect(rect(), theme::black(0.05));
        return;
    }
    // Whole device pixels per module, so every module edge stays sharp.
    const qreal dpr = devicePixelRatioF();
    const int devicePixels = int(side * dpr);
    // The division rounds down and the remainder becomes margin: side 180 at ratio 1.5 is 270
    // device pixels, 29 modules get 9 each, and the 261 used are 174 logical units, centred with 3
    // on either side.
    const int perModule = std::max(1, devicePixels / m_code.width());
    const qreal drawn = perModule * m_code.width() / dpr;
    const QRectF target((width() - drawn) / 2, (height() - drawn) / 2, drawn, drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_code);
}

} // namespace vermix
