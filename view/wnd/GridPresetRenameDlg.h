// The name dialog of a grid preset in the preset manager.
#pragma once

#include "ui/widgets/SmallDialogs.h"
#include "view/GridLines.h"

#include <vector>

class CGridPresetRenameDlg : public CNameDlg {
public:
    // row: the preset being renamed within presets (its own name is always accepted).
    CGridPresetRenameDlg(const std::vector<GridPreset>& presets, int row,
                         QWidget* parent = nullptr);
    // Refuses a name taken by another preset or by the factory settings, saying so.
    void accept() override;

private:
    const std::vector<GridPreset>& m_presets;
    int m_row;
};
