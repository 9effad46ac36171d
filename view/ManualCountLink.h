// What an image view asks of the manual counting dialog attached to it (the dialog lives above
// the view's library and is made through ViewServices::createCountManualDialog).
#pragma once

#include <QPoint>

#include <cstdint>

class QPainter;
class QWidget;
struct ViewTransform;

class ManualCountLink {
public:
    // A left click on the view's client area: a mark added, or marks erased.
    virtual void OnImageClick(const QPoint& client) = 0;
    // The marks drawn over the image at the view's zoom (origin: the image corner).
    virtual void DrawMarks(QPainter& painter, const ViewTransform& transform) = 0;
    // The marks at image scale for an exported picture (weight choice 0..2, scale percent).
    virtual void DrawMarksForExport(QPainter& painter, int32_t weight, int32_t scalePercent) = 0;
    virtual bool EraseMode() const = 0;
    virtual bool HasCurrentCategory() const = 0;
    // The dialog gives its categories back to its view and takes over those of another one.
    virtual void MoveToView(QWidget* view) = 0;

protected:
    ~ManualCountLink() = default;
};
