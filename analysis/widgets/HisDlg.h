// The histogram dialog: the 8-bit level histogram of one channel over a gradient bar, with the
// count and percentile under the mouse and of a dragged range.
#pragma once

#include "image/PackedDib.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;

// Counts of red, green, blue and luminance (0.36 R + 0.53 G + 0.11 B) of a 1/4/8/24-bit image.
struct LevelHistogram {
    std::array<std::array<int32_t, 256>, 4> counts{};
    std::array<std::array<int64_t, 256>, 4> sums{};
    std::array<int32_t, 4> maxCount{};
};
LevelHistogram ComputeLevelHistogram(const PackedDib* image);

class CHisDlg : public QDialog {
public:
    CHisDlg(const PackedDib* image, QWidget* parent = nullptr);
    const LevelHistogram& histogram() const { return m_hist; }
    int channelIndex() const;
    // Read-outs of the fields (level, count, percentile).
    void ShowHover(int level);
    void ShowRange(int low, int high);
    QString levelText() const;
    QString countText() const;
    QString percentText() const;
    int64_t pixels() const { return m_pixels; }

private:
    LevelHistogram m_hist;
    int64_t m_pixels = 0;
    QComboBox* m_channel;
    QLabel* m_level;
    QLabel* m_count;
    QLabel* m_percent;
};
