// The histogram dialog.
#include "analysis/widgets/HisDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Counts an image's pixels per level for red, green, blue and a weighted grey, and shows the
// result as a bar graph with figures below it. The counting runs once, when the dialog is built;
// afterwards everything reads that histogram and the image is no longer used. The combo box picks
// the channel for both drawing widgets. The bar graph turns mouse positions into levels and calls
// ShowHover() or ShowRange(), which fill the labels from the counts and their running sums.
LevelHistogram ComputeLevelHistogram(const PackedDib* image)
{
    LevelHistogram h;
    if (!image)
        return h;
    const int bits = image->header.biBitCount;
    // A DIB's height is negative when its rows are stored top-down. The order of rows does not
    // matter for counting, so the absolute value is enough.
    const int32_t w = image->header.biWidth, rows = std::abs(image->header.biHeight);
    const RgbQuad* table = bits <= 8 ? DibColorTable(image) : nullptr;
    const int entries = bits <= 8 ? DibColorTableEntries(image) : 0;
    auto count = [&](uint8_t r, uint8_t g, uint8_t b) {
        ++h.counts[0][r];
        ++h.counts[1][g];
        ++h.counts[2][b];
        // In hundredths, so a grey pixel counts at its own level (doubles may fall just short).
        ++h.counts[3][std::min(255, (36 * r + 53 * g + 11 * b) / 100)];
    };
    // Other depths match neither branch: their counts stay zero and the graph stays empty.
    if (bits == 1 || bits == 4 || bits == 8) {
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = DibStoredRow(image, y);
            for (int32_t x = 0; x < w; ++x) {
                // Packed pixels start at the high bits. With 4 bits, x = 3 is the low half of
                // row[1]; with 1 bit, x = 10 is row[1] >> 5, lowest bit.
                const int index = bits == 8   ? row[x]
                                  : bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                              : (row[x / 8] >> (7 - x % 8)) & 1;
                // An index beyond a short colour table counts as black.
                const RgbQuad c = index < entries ? table[index] : RgbQuad{0, 0, 0, 0};
                count(c.rgbRed, c.rgbGreen, c.rgbBlue);
            }
        }
    } else if (bits == 24) {
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = DibStoredRow(image, y);
            // 24-bit DIB pixels are stored blue, green, red.
            for (int32_t x = 0; x < w; ++x)
                count(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
    }
    // sums[c][i] counts the pixels at level i or below, so the count of a range takes one
    // subtraction. maxCount is the tallest bar, which sets the graph's scale.
    for (size_t c = 0; c < 4; ++c) {
        int64_t sum = 0;
        for (size_t i = 0; i < 256; ++i) {
            sum += h.counts[c][i];
            h.sums[c][i] = sum;
            h.maxCount[c] = std::max(h.maxCount[c], h.counts[c][i]);
        }
    }
    return h;
}

namespace {

// The bar graph; a drag selects a level range, hovering reads one level.
class CHisGraph : public QWidget {
public:
    CHisGraph(CHisDlg* dlg) : QWidget(dlg), m_dlg(dlg)
    {
        // Hovering must report levels with no button pressed.
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setMinimumSize(300, 150);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect in = rect().adjusted(1, 1, -1, -1);
        const int c = m_dlg->channelIndex();
        const auto& h = m_dlg->histogram();
        const int w = in.width(), hgt = in.height();
        const int m = h.maxCount[size_t(c)];
        p.setPen(Qt::black);
        // Guards the division below: an empty histogram has a maximum of 0.
        if (m > 0)
            for (int i = 0; i < w; ++i) {
                // i stays below w, so the bin never reaches 256: with w = 298, the last column,
                // 297, gives 255.
                const int bin = int(double(i) / w * 256);
                // Widened to 64 bits because count times height can exceed an int. The fullest
                // level gets the whole height.
                const int f = int(int64_t(h.counts[size_t(c)][size_t(bin)]) * hgt / m);
                if (f > 0)
                    p.drawLine(in.left() + i, in.top() + hgt - f, in.left() + i, in.bottom());
            }
        if (m_dragging) {
            const int a = std::min(m_anchorX, m_lastX), b = std::max(m_anchorX, m_lastX);
            p.fillRect(QRect(a, in.top(), std::max(1, b - a), hgt), QColor(0, 0, 255, 80));
        }
    }
    int LevelOf(int x) const
    {
        // The width without the 1-pixel frame. Positions outside are clamped, so a drag beyond the
        // widget still gives 0 to 255; with w = 298, x = 149 gives 127.
        const int w = width() - 2;
        return w > 0 ? std::min(255, int(double(std::clamp(x, 0, w)) / w * 255)) : 0;
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        m_anchorX = m_lastX = int(e->position().x());
        // All three start at the pressed level, so low <= anchor <= high holds from here on.
        m_anchor = m_low = m_high = LevelOf(m_anchorX);
        m_dlg->ShowRange(m_low, m_high);
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int x = int(e->position().x());
        if (!m_dragging) {
            m_dlg->ShowHover(LevelOf(x));
            return;
        }
        m_lastX = x;
        const int level = LevelOf(x);
        // The selection only grows.
        if (level < m_anchor)
            m_low = std::min(m_low, level);
        else
            m_high = std::max(m_high, level);
        // With the anchor at 100, moving to 150 and then to 90 reports 90...150, while the blue
        // band spans only from the anchor to the pointer.
        m_dlg->ShowRange(m_low, m_high);
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_dragging = false;
        // A negative low is the signal to clear the labels.
        m_dlg->ShowRange(-1, -1);
        update();
    }

private:
    CHisDlg* m_dlg;
    bool m_dragging = false;
    int m_anchorX = 0, m_lastX = 0, m_anchor = 0, m_low = 0, m_high = 0;
};

// The channel's gradient under the graph.
class CRefGraph : public QWidget {
public:
    explicit CRefGraph(CHisDlg* dlg) : QWidget(dlg), m_dlg(dlg) { setFixedHeight(16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect in = rect().adjusted(1, 1, -1, -1);
        const int c = m_dlg->channelIndex();
        for (int i = 0; i < in.width(); ++i) {
            // Spreads the levels over the width: at 298 pixels, column 149 has level 128.
            const int v = (i * 256 / std::max(1, in.width())) % 256;
            p.setPen(c == 0   ? QColor(v, 0, 0)
                     : c == 1 ? QColor(0, v, 0)
                     : c == 2 ? QColor(0, 0, v)
                              : QColor(v, v, v));
            p.drawLine(in.left() + i, in.top(), in.left() + i, in.bottom());
        }
    }

private:
    CHisDlg* m_dlg;
};

} // namespace

CHisDlg::CHisDlg(const PackedDib* image, QWidget* parent)
    : QDialog(parent), m_hist(ComputeLevelHistogram(image))
{
    setWindowTitle(QStringLiteral("Histogram"));
    setObjectName(QStringLiteral("IDD_HISTOGRAM"));
    setSizeGripEnabled(true);
    // Widened before multiplying, so a large image does not overflow. Without an image m_pixels
    // keeps its initial value.
    if (image)
        m_pixels = int64_t(image->header.biWidth) * std::abs(image->header.biHeight);
    auto* group = new QGroupBox(QStringLiteral("Channel"), this);
    m_channel = new QComboBox(group);
    // Luminosity comes first here but last in the histogram; channelIndex() translates, so this
    // order and that mapping must change together.
    m_channel->addItems({i18n_string("ids_pdluminosity"), i18n_string("ids_red"),
                         i18n_string("ids_green"), i18n_string("ids_blue")});
    (new QVBoxLayout(group))->addWidget(m_channel);
    auto* graph = new CHisGraph(this);
    auto* bar = new CRefGraph(this);
    // Connected after the items are added, so filling the box does not trigger it.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [graph, bar] {
        graph->update();
        bar->update();
    });
    m_level = new QLabel(this);
    m_count = new QLabel(this);
    m_percent = new QLabel(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Level:"), m_level);
    form->addRow(QStringLiteral("Count:"), m_count);
    form->addRow(QStringLiteral("Pixels:"), new QLabel(QString::number(m_pixels), this));
    form->addRow(QStringLiteral("Percentile:"), m_percent);
    auto* close = new QPushButton(QStringLiteral("OK"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(graph, 1);
    layout->addWidget(bar);
    layout->addLayout(form);
    layout->addWidget(close, 0, Qt::AlignRight);
}

int CHisDlg::channelIndex() const
{
    const int sel = m_channel->currentIndex();
    // Entry 0, or no selection (-1), gives the grey channel 3; entries 1 to 3 give red 0, green 1
    // and blue 2.
    return sel <= 0 ? 3 : sel - 1;
}

void CHisDlg::ShowHover(int level)
{
    const size_t c = size_t(channelIndex());
    level = std::clamp(level, 0, 255);
    m_level->setText(QString::number(level));
    m_count->setText(QString::number(m_hist.counts[c][size_t(level)]));
    // The share of pixels at this level or below, not of this level alone. With no pixels the text
    // is empty, which also avoids dividing by zero.
    m_percent->setText(m_pixels
                           ? FormatDecimal(double(m_hist.sums[c][size_t(level)]) * 100 /
                                                 double(m_pixels),
                                             2) +
                                 QStringLiteral(" %")
                           : QString());
}

void CHisDlg::ShowRange(int low, int high)
{
    if (low < 0) {
        m_level->clear();
        m_count->clear();
        m_percent->clear();
        return;
    }
    // Needs low <= high <= 255, as nothing is clamped here; the bar graph's selection keeps to
    // that.
    const size_t c = size_t(channelIndex());
    // Both ends are included. Adding counts[low] back avoids reading sums[low - 1], which does not
    // exist for low = 0. With counts 5, 3, 2 the sums are 5, 8, 10, and levels 1 to 2 give 10 - 8
    // + 3 = 5.
    const int64_t n =
        m_hist.sums[c][size_t(high)] - m_hist.sums[c][size_t(low)] + m_hist.counts[c][size_t(low)];
    m_level->setText(QString::asprintf("%d...%d", low, high));
    m_count->setText(QString::number(n));
    m_percent->setText(m_pixels
                           ? FormatDecimal(double(n) * 100 / double(m_pixels), 2) + QStringLiteral(" %")
                           : QString());
}

// This and the two below return the text as shown, so they are empty once a selection has ended.
QString CHisDlg::levelText() const
{
    return m_level->text();
}

QString CHisDlg::countText() const
{
    return m_count->text();
}

QString CHisDlg::percentText() const
{
    return m_percent->text();
}
