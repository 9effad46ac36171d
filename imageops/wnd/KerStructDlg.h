// The kernel editor: name, frame size, a grid of cell values, anchor; and its fill dialog.
#pragma once

#include "imageops/KernelGrid.h"

#include <QDialog>

#include <optional>

#include <vector>

class CNumberBox;
class QLineEdit;
class QPushButton;

class CKerStructDlg : public QDialog {
public:
    // kernel: the kernel edited (null for a new one, 3 x 3 with the anchor at 1, 1);
    // structuring: the list in use is the structuring elements (no bias shown);
    // list: that list, where a kernel of the same name is looked for.
    CKerStructDlg(const OwnedKernel* kernel, bool structuring, const KernelList& list,
                  QWidget* parent = nullptr);

    // After OK: the kernel stored, and the position in the list of a kernel of the same name
    // it replaces (-1 none). Nothing when OK changed nothing (the same name, no edit).
    const std::optional<OwnedKernel>& stored() const { return m_stored; }
    int32_t replaces() const { return m_replaces; }

    QLineEdit* nameEdit() const { return m_name; }
    CNumberBox* widthBox() const { return m_width; }
    CNumberBox* heightBox() const { return m_height; }
    CNumberBox* anchorXBox() const { return m_anchorX; }
    CNumberBox* anchorYBox() const { return m_anchorY; }
    QPushButton* fillButton() const { return m_fill; }
    const std::vector<QLineEdit*>& cells() const { return m_cells; }
    int32_t gridWidth() const { return m_gridWidth; }
    int32_t gridHeight() const { return m_gridHeight; }

    // A size box lost the focus: the grid is built again empty, the anchor in its middle; a
    // size above 9 is refused with "ids_pdexceed".
    void OnSizeKillFocus();
    // The fill dialog, then every cell the value chosen.
    void OnFill();
    // OK: the checks, the overwrite question, the kernel made.
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildCellGrid(int32_t width, int32_t height, const QStringList& values);
    void LayoutCells();
    void OnSpin(bool size);
    // The anchor cell's box, when the anchor boxes name a cell of the grid.
    QLineEdit* AnchorCell() const;

    const KernelList& m_list;
    bool m_structuring;
    bool m_modified = false;
    QLineEdit* m_name = nullptr;
    CNumberBox* m_width = nullptr;
    CNumberBox* m_height = nullptr;
    CNumberBox* m_anchorX = nullptr;
    CNumberBox* m_anchorY = nullptr;
    CNumberBox* m_bias = nullptr;
    QPushButton* m_fill = nullptr;
    QWidget* m_band = nullptr; // the area between the size row and the anchor row
    std::vector<QLineEdit*> m_cells;
    int32_t m_gridWidth = 0;
    bool m_sizeMessageShown = false;
    int32_t m_gridHeight = 0;
    QString m_openedName;
    QStringList m_openedCells;
    std::optional<OwnedKernel> m_stored;
    int32_t m_replaces = -1;
};

// "Fill Value": one value 0..100, 1 at the start.
class CFillDialog : public QDialog {
public:
    explicit CFillDialog(QWidget* parent = nullptr);
    CNumberBox* box() const { return m_box; }
    int32_t value() const { return m_value; }
    void accept() override;

private:
    CNumberBox* m_box;
    int32_t m_value = 1;
};
