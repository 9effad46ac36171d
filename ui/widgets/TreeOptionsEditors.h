// The in-place editors of the tree-options control: combo box, edits, date, IP address, spin
// control, browse button and the frame of the multi-line edit. Subclasses change one property
// (a range, a filter, a style) and nothing else.
#pragma once

#include "ui/widgets/SpinButtonCtrl.h"
#include "ui/widgets/TreeOptionsCtrl.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// What every editor knows: its tree and its item.
class CTreeOptionsEditorBase {
public:
    virtual ~CTreeOptionsEditorBase() = default;
    void SetTreeItem(CTreeOptionsCtrl* tree, QTreeWidgetItem* item)
    {
        m_tree = tree;
        m_item = item;
    }
    CTreeOptionsCtrl* tree() const { return m_tree; }
    QTreeWidgetItem* item() const { return m_item; }

protected:
    CTreeOptionsCtrl* m_tree = nullptr;
    QTreeWidgetItem* m_item = nullptr;
};

class CTreeOptionsCombo : public QComboBox, public CTreeOptionsEditorBase {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsCombo(QWidget* parent = nullptr);
    // Height of the drop-down list.
    virtual int GetDropDownHeight() const { return 100; }
    // Called once after creation: subclasses add their items here.
    virtual void AddItems() {}
    CTreeOptionsBrowseButton* browseButton = nullptr;
    bool browsing = false;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
};

class CTreeOptionsEdit : public QLineEdit, public CTreeOptionsEditorBase {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsEdit(QWidget* parent = nullptr);
    virtual int GetHeight(int labelHeight) const { return std::max(labelHeight, 20); }
    // A multi-line edit is hosted in a frame window over the item.
    virtual bool IsMultiLine() const { return false; }
    virtual QString GetFolderTitle() const { return {}; }
    virtual QString GetFileDialogTitle() const { return {}; }
    virtual QString GetFileFilter() const { return QStringLiteral("All Files|*.*||"); }
    virtual QString GetDisplayText(const QString& text) const { return TreeEditDisplayText(text); }
    // The browse dialogs; the chosen path becomes the text. False when cancelled.
    virtual bool BrowseForFolder(const QString& current);
    virtual bool BrowseForFile(const QString& current);
    CTreeOptionsBrowseButton* browseButton = nullptr;
    bool browsing = false;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
};

// Reports every change of its text to the owner, except while it is being created.
class CTreeOptionsEditEx : public CTreeOptionsEdit {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsEditEx(QWidget* parent = nullptr);
    bool creating = true;
};

class CTreeOptionsNumEdit : public CTreeOptionsEditEx {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsNumEdit(QWidget* parent = nullptr);
};

// A program path; its browse button offers executables.
class CTreeOptionsEditExternal : public CTreeOptionsEditEx {
public:
    static const TreeOptionsClass Class;
    using CTreeOptionsEditEx::CTreeOptionsEditEx;
    QString GetFileFilter() const override;
};

// A multi-line edit: hosted in a frame window laid over the item.
class CTreeOptionsMultiLineEdit : public CTreeOptionsEditEx {
public:
    static const TreeOptionsClass Class;
    using CTreeOptionsEditEx::CTreeOptionsEditEx;
    bool IsMultiLine() const override { return true; }
};

class CTreeOptionsDateCtrl : public QDateEdit, public CTreeOptionsEditorBase {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsDateCtrl(QWidget* parent = nullptr);
    // The date as labels show it: the user's short date format.
    static QString DateText(const QDate& date);
    QDate lastValid;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class CTreeOptionsIPAddressCtrl : public QWidget, public CTreeOptionsEditorBase {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsIPAddressCtrl(QWidget* parent = nullptr);
    void SetAddress(uint32_t address);
    // The address when all four fields hold a whole number 0..255.
    std::optional<uint32_t> GetAddress() const;
    // The first field holding a number with a separator or an exponent ("1,5"), refused with a
    // word when the address is taken.
    QLineEdit* NotWholeField() const;
    QLineEdit* field(int i) const { return m_fields[i]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_fields[4];
};

class CTreeOptionsSpinCtrl : public CSpinButtonCtrl, public CTreeOptionsEditorBase {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsSpinCtrl(QWidget* parent = nullptr);
    virtual void GetRange(int32_t& low, int32_t& high) const
    {
        low = 0;
        high = 100;
    }
};

class CTreeOptionsSpinCtrlRecentFiles : public CTreeOptionsSpinCtrl {
public:
    static const TreeOptionsClass Class;
    using CTreeOptionsSpinCtrl::CTreeOptionsSpinCtrl;
    void GetRange(int32_t& low, int32_t& high) const override
    {
        low = 0;
        high = 8;
    }
};

class CTreeOptionsSpinCtrlAeThreshold : public CTreeOptionsSpinCtrl {
public:
    static const TreeOptionsClass Class;
    using CTreeOptionsSpinCtrl::CTreeOptionsSpinCtrl;
    void GetRange(int32_t& low, int32_t& high) const override
    {
        low = 2;
        high = 15;
    }
};

class CTreeOptionsBrowseButton : public QPushButton, public CTreeOptionsEditorBase {
public:
    static const TreeOptionsClass Class;
    explicit CTreeOptionsBrowseButton(QWidget* parent = nullptr);
    // Four spaces plus the caption, in the tree's font (20 without one).
    int GetWidth() const;
    void OnClicked();
    virtual void BrowseForColour();
    virtual void BrowseForFont();
    virtual void CustomBrowse() {}
    COLORREF colour = RGB(255, 0, 0);
    QFont chosenFont;
    QWidget* served = nullptr; // the edit, combo box or multi-line frame it serves

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The borderless tool window that hosts a multi-line edit over the item.
class CMultiLineEditFrameWnd : public QWidget {
public:
    CMultiLineEditFrameWnd(CTreeOptionsEdit* owner, const QRect& globalRect, const QString& text);
    QPlainTextEdit* edit() const { return m_edit; }
    // The text with Windows line ends, as the item keeps it.
    QString Text() const;
    CTreeOptionsEdit* owner() const { return m_owner; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CTreeOptionsEdit* m_owner;
    QPlainTextEdit* m_edit;
};
