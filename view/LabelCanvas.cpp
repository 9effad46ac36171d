// LabelCanvas: stamps short text labels into 24-bit and deep-colour images.
#include "view/LabelCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

// Renders text white on black into a scratch image, then copies its shape into the target pixel by
// pixel. CreateLabelCanvas must accept a target first; until then measuring gives an empty size
// and drawing stops there. MeasureLabel and DrawLabel take their metrics from the same helper, so
// the scratch image fits the line as measured.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// Measuring and drawing both go through an image so that they use the same
// resolution.
QFontMetrics MetricsFor(const QFont& font) {
    static const QImage device(1, 1, QImage::Format_RGB888);
    return QFontMetrics(font, &device);
}

} // namespace

void CreateLabelCanvas(LabelCanvas& canvas, PackedDib* target) {
    // Cleared before any check, so a canvas used earlier does not keep its old target when the new
    // one is refused.
    canvas.target_ = nullptr;
    canvas.font_.reset();
    if (!target || !qGuiApp)
        return;
    const auto& h = target->header;
    const bool stampable = h.biBitCount == 24 || IsDeepColorDib(target);
    if (!stampable || h.biSize < 40 || h.biCompression != BI_RGB ||
        DibBlockSize(h.biWidth, h.biHeight, h.biBitCount) < 0)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    canvas.font_ = font;
    canvas.target_ = target;
}

QSize LabelCanvas::MeasureLabel(std::u16string_view text) const {
    if (IsEmpty() || text.empty())
        return {};
    const QFontMetrics metrics = MetricsFor(*font_);
    return QSize(metrics.horizontalAdvance(ToQString(text)), metrics.height());
}

void LabelCanvas::DrawLabel(std::u16string_view text, int32_t x, int32_t y, uint32_t colour,
                            bool xorMode) {
    // An empty size also covers an empty canvas, so target_ and font_ are set beyond this check.
    const QSize size = MeasureLabel(text);
    if (size.isEmpty())
        return;
    QImage label(size, QImage::Format_RGB888);
    if (label.isNull())
        return;
    label.fill(Qt::black);
    {
        QPainter painter(&label);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(*font_);
        painter.setPen(Qt::white);
        // drawText takes the baseline, so the ascent puts the top of the line at row 0.
        painter.drawText(0, MetricsFor(*font_).ascent(), ToQString(text));
    }

    if (xorMode)
        colour = 0x00FFFFFF;
    // Blue, green, red: the order of the channels in a stored pixel, so index k fits both.
    const uint32_t bytes[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};

    const auto& h = target_->header;
    const bool deep = IsDeepColorDib(target_);
    // The extra bits per channel: 36-bit colour has 12, so the shift is 4 and byte 0xFF becomes
    // 0xFF0.
    const int scale = deep ? h.biBitCount / 3 - 8 : 0;
    const int pixelBytes = deep ? 6 : 3;
    // Widened to 64 bits so that coordinates near the 32-bit limits cannot wrap before clipping.
    const int64_t left = int64_t(x) - size.width() / 2;
    const int64_t bottom = int64_t(y) - size.height() / 2;

    for (int r = 0; r < size.height(); ++r) {
        // Label row r counts from the label's bottom, as the target's rows do.
        const int64_t row = bottom + r;
        if (row < 0 || row >= h.biHeight)
            continue;
        // QImage rows run from the top, so label row 0 reads the last scan line.
        const uint8_t* in = label.constScanLine(size.height() - 1 - r);
        uint8_t* out = DibStoredRow(target_, row);
        for (int c = 0; c < size.width(); ++c) {
            const int64_t col = left + c;
            const uint8_t* p = in + 3 * c;
            if (col < 0 || col >= h.biWidth || (p[0] != 255 && p[1] != 255 && p[2] != 255))
                continue;
            uint8_t* t = out + col * pixelBytes;
            for (int k = 0; k < 3; ++k) {
                if (!deep) {
                    t[k] = uint8_t(xorMode ? (t[k] ^ bytes[k]) : bytes[k]);
                    continue;
                }
                const unsigned value = bytes[k] << scale;
                // Samples are 16 bits, low byte first. XOR flips just the significant bits, 0x123
                // to 0xED3 at 12 bits, and a second identical stamp restores them.
                unsigned sample = unsigned(t[2 * k]) | (unsigned(t[2 * k + 1]) << 8);
                sample = xorMode ? (sample ^ value) : value;
                t[2 * k] = uint8_t(sample);
                t[2 * k + 1] = uint8_t(sample >> 8);
            }
        }
    }
}
