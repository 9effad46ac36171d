// The column preset dialogs of the measurement list: the name asked when the current columns
// are kept as a preset, the rename dialog and the preset manager.
#pragma once

#include "measure/table/ListCatalogues.h"
#include "ui/widgets/PresetListManDlg.h"
#include "ui/widgets/SmallDialogs.h"

#include <vector>

// A preset name: trimmed, at most maxLength - 1 characters, not the name of another preset.
class CColumnPresetNameDlg : public CNameDlg {
public:
    CColumnPresetNameDlg(const QString& initial, const QString& original,
                         const std::vector<ColumnPreset>& presets, int maxLength, QWidget* parent);
    explicit CColumnPresetNameDlg(const std::vector<ColumnPreset>& presets,
                                  QWidget* parent = nullptr)
        : CColumnPresetNameDlg({}, {}, presets, 256, parent)
    {
    }
    // The checked name after OK.
    QString checkedName() const { return m_checked; }
    void accept() override;

private:
    QString m_original;
    const std::vector<ColumnPreset>& m_presets;
    int m_maxLength;
    QString m_checked;
};

// Renaming: keeping the preset's own name closes at once.
class CColpresetRenameDlg : public CColumnPresetNameDlg {
public:
    CColpresetRenameDlg(const QString& name, const std::vector<ColumnPreset>& presets,
                        QWidget* parent)
        : CColumnPresetNameDlg(name, name, presets, 260, parent)
    {
    }
};

// The preset manager: renames and removes presets of a copy; OK puts the copy in place of the
// program's presets and saves them.
class CColpresetManDlg : public CPresetListManDlg {
public:
    explicit CColpresetManDlg(QWidget* parent = nullptr);
    const std::vector<ColumnPreset>& copy() const { return m_copy; }
    void accept() override;

protected:
    int Count() const override { return int(m_copy.size()); }
    QString NameAt(int row) const override { return m_copy[size_t(row)].name; }
    std::optional<QString> AskNewName(int row) override;
    void SetNameAt(int row, const QString& name) override { m_copy[size_t(row)].name = name; }
    void RemoveAt(int row) override { m_copy.erase(m_copy.begin() + row); }

private:
    std::vector<ColumnPreset> m_copy;
};
