// CBrowseView: the browser window's scroll view, a grid of the browse folder's files with
// their thumbnails; selection by mouse and keys, the sort and icon commands, the file
// commands, the context menu and the three status-bar texts.
#pragma once

#include "browser/BrowseLayout.h"
#include "browser/ThumbnailService.h"
#include "platform/win/CommandTarget.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class QMimeData;

// What the browser needs of the program.
struct BrowseHost {
    ThumbnailService* service = nullptr;
    // The folders pane's selected folder (empty: none).
    std::function<QString()> selectedFolder;
    // The document road: opens the file in an image window.
    std::function<void(const QString& path)> openPath;
    // The view became the active one: the panes showing the active image's data are cleared.
    std::function<void()> activated;
    // The status bar's browser panes want their texts again.
    std::function<void()> selectionChanged;
    // Multi-image commands (stitch, HDR, EDF, composite) with the gathered sources; absent
    // commands stay grey.
    std::function<void(uint32_t command, const QStringList& sources)> multiImage;
    // Scale from 96-DPI pixels to the screen's.
    std::function<int(int)> scale;
};

namespace BrowseCmd {
inline constexpr uint32_t LargeIcons = 31255;
inline constexpr uint32_t SmallIcons = 31256;
inline constexpr uint32_t SortByName = 31248; // .. 31252 by height
inline constexpr uint32_t SortByHeight = 31252;
inline constexpr uint32_t Ascending = 31253;
inline constexpr uint32_t Descending = 31254;
inline constexpr uint32_t Refresh = 31257;
inline constexpr uint32_t SelectAll = 30778;
inline constexpr uint32_t SelectNone = 30777;
inline constexpr uint32_t ClearCache = 31258;
inline constexpr uint32_t Open = 31440;
inline constexpr uint32_t Delete = 30231;
inline constexpr uint32_t Copy = 57634;
inline constexpr uint32_t Cut = 57635;
inline constexpr uint32_t Paste = 57637;
inline constexpr uint32_t PasteShortcut = 57638;
inline constexpr uint32_t Properties = 31243;
inline constexpr uint32_t Rename = 31662;
inline constexpr uint32_t Stitch = 30244;
inline constexpr uint32_t Hdr = 30261;
inline constexpr uint32_t Edf = 31078;
inline constexpr uint32_t Composite = 31409;
} // namespace BrowseCmd

class CBrowseView : public QAbstractScrollArea, public BrowseViewSink, public CommandTarget {
public:
    explicit CBrowseView(BrowseHost host, QWidget* parent = nullptr);
    ~CBrowseView() override;

    // BrowseViewSink (InvalidateBrowseItem and PostPassComplete may come from the loader).
    void InvalidateBrowseItem(const CellRect& cell) override;
    void PostPassComplete() override;
    int32_t FirstVisibleIndex() override { return m_firstVisible.load(); }
    void LayOut() override { RecalcLayout(); }
    void MarkNeedsSort() override { m_needsSort = true; }
    void RepaintAll() override { viewport()->update(); }

    // CommandTarget.
    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;
    std::optional<bool> OnCheckCommand(uint32_t id) const override;

    void RecalcLayout();
    // AFX_WM_CHANGE_CURRENT_FOLDER: reloads from the folders pane's selection.
    void ChangeCurrentFolder();
    QString BrowseFolder() const;
    BrowseGeometry Geometry() const;
    const BrowseLayout& Layout() const { return m_layout; }
    int32_t CheckPeriodMs() const { return m_checkPeriod; }
    bool Initialised() const { return m_initialised; }

    // Status-bar texts (panes 142, 141, 144).
    QString SelectionCountText() const;
    QString SelectedPathText() const;
    QString SelectionSizeText() const;

    // The file commands (also reached from keys and the menu).
    void OpenSelected();
    // Deletes the selected files (permanent: not to the trash). False when nothing was done.
    bool DeleteSelected(bool permanent);
    void CopyToClipboard(uint32_t effect);
    // PasteFiles: copy (1), move (2) or shortcuts (4) of the data's files into the folder.
    bool PasteFiles(const QMimeData* data, uint32_t effect);
    bool RenameSelected(const QString& newName);
    // Answers name clashes of paste and drop (tests set it; default: a message box).
    std::function<int(const QString& existing)> clashQuestion;
    // Asks before a delete (tests set it; default: a message box).
    std::function<bool(const QString& question)> confirmDelete;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void DrawItem(QPainter& painter, const BrowseItem& item, const BrowseGeometry& g) const;
    void RepaintItems(const std::vector<int64_t>& indexes);
    // The list position of the item last clicked without Shift (-1 when none or gone).
    int64_t AnchorIndex() const;
    QPoint DocumentPoint(const QPoint& client) const;
    QRect ClientRect(const CellRect& cell) const;
    void StartDrag(const QPoint& client);
    void SortCommand(int32_t key);
    void OrderCommand(int32_t order);
    void SetLargeIcons(bool large);
    void AskRename();
    void DropFiles(const QStringList& files, uint32_t effect);
    QStringList SelectedPaths(bool sources) const;
    QStringList MultiImageSources() const;
    // The selected items' sources in the order they were selected (empty ones kept, so the
    // composite can stop at them).
    QStringList CompositeSources() const;
    bool EdfEnabled() const;
    bool CompositeEnabled() const;
    bool PassComplete() const;
    BrowseList& Items() const { return m_host.service->Items(); }
    void UpdateFirstVisible();

    BrowseHost m_host;
    BrowseLayout m_layout;
    QPoint m_bandAnchor, m_bandPoint; // document coordinates
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_initialised = false;
    bool m_needsSort = false;
    uint32_t m_selectionCounter = 0;
    std::u16string m_anchor; // the path of the Shift+click anchor (positions change with sorts)
    int32_t m_checkPeriod = 0;
    QTimer m_checkTimer;
    std::atomic<int32_t> m_firstVisible{0};
};
