// PropertyGridDelegate: the editors of the property grid and its drawn values (colours, pen
// styles, arrowheads).
#pragma once

#include <QString>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>

class PropertyGridItem;
class PropertyGridModel;

class PropertyGridDelegate : public QStyledItemDelegate {
public:
    explicit PropertyGridDelegate(QObject* parent = nullptr);

    // Where the "..." buttons of dialog properties send their message (queued, like a posted
    // window message). Typing into such a cell sends it too, with the text typed, which the
    // dialog starts from.
    using ButtonHandler = std::function<void(uint32_t, PropertyGridItem*, const QString& typed)>;
    void SetButtonHandler(ButtonHandler handler) { m_button = std::move(handler); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The sample of a pen style or arrowhead drawn into a rectangle of a painter.
    static void DrawSample(QPainter& painter, const QRect& rect, bool arrow, int32_t sample,
                           const QColor& line, const QColor& background);

private:
    ButtonHandler m_button;
};
