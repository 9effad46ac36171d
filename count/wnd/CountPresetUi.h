// The preset machinery the counting dialogs share: the "Preset" menu button, the name dialog
// and the manager (rename, remove, import, export) over any record with a name.
#pragma once

#include "count/CountPresets.h"
#include "count/CountRecords.h"
#include "ui/widgets/SmallDialogs.h"

#include <QDialog>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <vector>

class QMenu;
class QTableWidget;

// "Preset" button: its menu is built anew each time it opens ("&Save...", "&Management...",
// then the load items of the owner) and reports the chosen command.
class CountPresetButton : public QPushButton {
public:
    explicit CountPresetButton(QWidget* parent);
    // The load items of the moment (CountPresetMenuItems).
    std::function<std::vector<CountPresetMenuItem>()> items;
    std::function<void(uint32_t command)> chosen;
    // When set and false, "&Save..." shows greyed.
    std::function<bool()> canSave;
    // The menu as it would be shown (tests and the gallery).
    QMenu* BuildMenu();

private:
    QMenu* m_menu = nullptr;
};

// The name dialog of the presets: a unique name (exact comparison) of at most 63 characters.
class CCountPresetNameDlg : public CNameDlg {
public:
    CCountPresetNameDlg(const QString& name, const QString& initial, QStringList used,
                        QWidget* parent);
    void accept() override;

private:
    QString m_initial;
    QStringList m_used;
};

// The manager: works on its own copy of the names and records (by index); OK keeps them.
class CCountPresetBase : public QDialog {
public:
    CCountPresetBase(QString extension, QWidget* parent);
    void Fill();

protected:
    // What a member provides: names, rename, remove, blob of the list, list from a blob
    // (false: not a valid non-empty list).
    virtual int Count() const = 0;
    virtual QString NameAt(int i) const = 0;
    virtual void SetNameAt(int i, const QString& name) = 0;
    virtual void RemoveAt(int i) = 0;
    virtual std::vector<uint8_t> Blob() const = 0;
    virtual bool TakeBlob(const std::vector<uint8_t>& blob) = 0;

private:
    int SelectedRow() const;
    void OnSelectionChanged();
    void Rename();
    void Remove();
    void Export();
    void Import();

    QString m_extension;
    QTableWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_remove;
    QPushButton* m_export;
};

// The manager of one record type; read and write turn a list into a blob and back.
template <class T> class CCountPreset : public CCountPresetBase {
public:
    using Reader = std::vector<T> (*)(const uint8_t*, size_t);
    using Writer = std::vector<uint8_t> (*)(const std::vector<T>&);
    CCountPreset(QString extension, std::vector<T> presets, Reader read, Writer write,
                 QWidget* parent)
        : CCountPresetBase(std::move(extension), parent), m_presets(std::move(presets)),
          m_read(read), m_write(write)
    {
        Fill();
    }
    const std::vector<T>& presets() const { return m_presets; }

protected:
    int Count() const override { return int(m_presets.size()); }
    QString NameAt(int i) const override { return m_presets[size_t(i)].name; }
    void SetNameAt(int i, const QString& name) override { m_presets[size_t(i)].name = name; }
    void RemoveAt(int i) override { m_presets.erase(m_presets.begin() + i); }
    std::vector<uint8_t> Blob() const override { return m_write(m_presets); }
    bool TakeBlob(const std::vector<uint8_t>& blob) override
    {
        std::vector<T> list = m_read(blob.data(), blob.size());
        if (list.empty())
            return false;
        m_presets = std::move(list);
        return true;
    }

private:
    std::vector<T> m_presets;
    Reader m_read;
    Writer m_write;
};

// The modal loop of a counting window's own modal dialog: the view's tool windows must not
// be closed under it (set back also when the loop is left by an exception).
class ToolWindowsLock {
public:
    explicit ToolWindowsLock(std::function<void(bool closable)> set) : m_set(std::move(set))
    {
        if (m_set)
            m_set(false);
    }
    ~ToolWindowsLock()
    {
        if (m_set)
            m_set(true);
    }
    ToolWindowsLock(const ToolWindowsLock&) = delete;
    ToolWindowsLock& operator=(const ToolWindowsLock&) = delete;

private:
    std::function<void(bool)> m_set;
};

// Hooks of the counting windows into the parts built elsewhere (installed by the program).
struct CountDialogHooks {
    // The count options dialog on a colour and options; true on OK (both taken over).
    std::function<bool(QWidget* owner, uint32_t& color, CountOptions& options)> runOptionsDialog;
    // The program-wide count settings dialog; true on OK (the settings are then stored).
    std::function<bool(QWidget* owner)> runGlobalDialog;
};
CountDialogHooks& TheCountDialogHooks();

// Reads a whole preset file; empty when it cannot be read.
std::optional<std::vector<uint8_t>> ReadCountPresetFile(const QString& path);
// Writes it through a temporary name; false when it could not be written.
bool WriteCountPresetFile(const QString& path, const std::vector<uint8_t>& bytes);
