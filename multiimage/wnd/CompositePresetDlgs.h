// The composite's preset dialogs: name entry, management, and the order of the source images.
#pragma once

#include "multiimage/composite/CompositePresets.h"
#include "ui/widgets/SmallDialogs.h"

#include <QDialog>

#include <vector>

class CListCtrlEx;
class QPushButton;

// The one-line name dialog: up to 63 characters, unique among the presets (a rename may keep
// its own name).
class CCompositeNameDlg : public CNameDlg {
public:
    CCompositeNameDlg(const std::vector<CompositePreset>& presets, const QString& initial,
                      QWidget* parent = nullptr);
    void accept() override;
    QString chosen() const { return m_chosen; }

private:
    const std::vector<CompositePreset>& m_presets;
    QString m_initial;
    QString m_chosen;
};

// Renames, removes, imports and exports presets on its own copy; OK writes the copy.
class CCompositeManDlg : public QDialog {
public:
    explicit CCompositeManDlg(std::vector<CompositePreset> presets, QWidget* parent = nullptr);
    const std::vector<CompositePreset>& presets() const { return m_presets; }
    // The file roads, as the buttons run them after asking for a path.
    bool ExportTo(const QString& path) const;
    bool ImportFrom(const QString& path);
    void Rename(int row, const QString& name);
    void Remove(int row);
    CListCtrlEx* list() const { return m_list; }

private:
    void Fill();
    void UpdateButtons();
    std::vector<CompositePreset> m_presets;
    CListCtrlEx* m_list;
    QPushButton* m_rename;
    QPushButton* m_remove;
    QPushButton* m_export;
};

// Orders and removes the loaded images (names shown); OK reports whether they changed.
class CCompositeAvaDlg : public QDialog {
public:
    CCompositeAvaDlg(QStringList names, QWidget* parent = nullptr);
    // The remaining images as indices into the names given.
    const std::vector<int>& order() const { return m_order; }
    void MoveUp();
    void MoveDown();
    void RemoveSelected();
    CListCtrlEx* list() const { return m_list; }

private:
    void Fill(int select);
    void UpdateButtons();
    QStringList m_names;
    std::vector<int> m_order;
    CListCtrlEx* m_list;
    QPushButton* m_removeButton;
    QPushButton* m_up;
    QPushButton* m_down;
};

// Reads a whole preset file (at most 64 MB); nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadPresetFile(const QString& path);
// Writes through a temporary name; false when the file cannot be written.
bool WritePresetFile(const QString& path, const std::vector<uint8_t>& bytes);
