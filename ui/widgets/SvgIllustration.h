// SvgIllustration: a picture of the program's SVG resources that fills whatever size its
// layout gives it, drawn sharp at that size rather than scaled from a bitmap.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class SvgIllustration : public QWidget {
public:
    // The first of `resourceIds` that renders is shown (a language's own version first, the
    // common one after it).
    SvgIllustration(std::vector<uint32_t> resourceIds, QWidget* parent);

    // The picture as drawn at the current size, centred in it; null when no resource renders.
    const QImage& Picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint32_t> m_ids;
    QSize m_area;
    QImage m_picture;
};
