// CThumbnailView: the thumbnails window, a grid of the open image windows with captions; the
// selection runs commands on those windows (close, compare, file commands, reports).
#pragma once

#include "platform/win/CommandTarget.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class CScopeView;
class QMenu;

struct ThumbnailHost {
    // The open still image windows, in the order they were opened.
    std::function<std::vector<CScopeView*>()> views;
    std::function<void(CScopeView* view)> activateView;
    std::function<void(CScopeView* view)> closeView;
    std::function<void(const QString& path)> browseContainingFolder;
    std::function<void(const QString& folder)> openFolder;
    std::function<void(const QString& path)> showProperties;
    // Compare the views (2 or 4).
    std::function<void(const std::vector<CScopeView*>& views)> compare;
    // Stitch (after the option pages), HDR and EDF (after its settings) of these still images,
    // which share the bit count the operation takes.
    std::function<void(const std::vector<CScopeView*>& views)> stitch;
    std::function<void(const std::vector<CScopeView*>& views)> hdr;
    std::function<void(const std::vector<CScopeView*>& views)> edf;
    std::function<int(int)> scale; // 96-DPI pixels to the screen's
};

namespace ThumbCmd {
inline constexpr uint32_t QuickSave = 30248;
inline constexpr uint32_t BatchSave = 31405;
inline constexpr uint32_t Close = 31512;
inline constexpr uint32_t CloseOthers = 31513;
inline constexpr uint32_t Delete = 30231;
inline constexpr uint32_t SelectAll = 30778;
inline constexpr uint32_t SelectNone = 30777;
inline constexpr uint32_t FileProperties = 31190;
inline constexpr uint32_t CopyFullPath = 31098;
inline constexpr uint32_t BrowseFolder = 31099;
inline constexpr uint32_t OpenFolder = 31100;
inline constexpr uint32_t ExternalApplication = 31478;
inline constexpr uint32_t Compare = 31625;
inline constexpr uint32_t Stitch = 30244;
inline constexpr uint32_t Hdr = 30261;
inline constexpr uint32_t ColorComposite = 31409;
inline constexpr uint32_t Edf = 31078;
inline constexpr uint32_t CurrentReport = 31516;
inline constexpr uint32_t ReportTemplateFirst = 30650;
inline constexpr uint32_t ReportTemplateLast = 30681;
inline constexpr uint32_t InsertIntoDatabase = 31648;
} // namespace ThumbCmd

class CThumbnailView : public QAbstractScrollArea, public CommandTarget {
public:
    explicit CThumbnailView(ThumbnailHost host, QWidget* parent = nullptr);

    // Brings the entries in line with the open windows (new ones appended, closed ones gone).
    void RefreshEntries();
    int entryCount() const { return int(m_entries.size()); }
    int selectedCount() const;
    CScopeView* entryView(int index) const;
    // The caption under an entry: the image's file name, or for a record's image its stored
    // file's name marked as the window marks it.
    QString entryCaption(int index) const;
    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    QRect cellRect(int index) const; // client coordinates
    QString StatusText() const;      // "selected/entries"

    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Entry {
        QPointer<CScopeView> view;
        bool selected = false;
        int order = 0;
        QImage thumb;
        const void* thumbFrom = nullptr;
    };
    int hitTest(const QPoint& client) const;
    void Changed(); // repaint, and the status bar and commands follow
    int columns() const;
    void UpdateScrollSize();
    std::vector<CScopeView*> SelectedViews(bool selectionOrder) const;
    std::vector<CScopeView*> CompareViews() const;
    // The colour composite of the selection: a selected live view's own, or the selected
    // still images in selection order.
    bool CanCompose() const;
    void Compose();
    QString FirstSelectedPath() const;
    // Saving, deleting, the external program, the database and the fusions of the selection.
    std::optional<bool> FileCommandState(uint32_t id) const;
    bool OnFileCommand(uint32_t id);
    std::vector<CScopeView*> SelectedStills() const; // entries order
    // Stitch, HDR and EDF: the still images of the selection, or of every entry when nothing
    // is selected, that have an image of the bit count the operation takes.
    std::vector<CScopeView*> FusionViews(bool edf) const;
    void DeleteSelected();
    void InsertSelectedIntoDatabase();
    // Reports of the selected still images: the default template or one of the report folder.
    std::vector<CScopeView*> ReportViews() const;
    std::optional<bool> ReportCommandState(uint32_t id) const;
    bool OnReportCommand(uint32_t id);
    void MakeReport(const QString& templateName);
    void AddReportItems(QMenu& menu);

    ThumbnailHost m_host;
    std::vector<Entry> m_entries;
    int m_thumbSize = 128, m_spacing = 4, m_captionHeight = 20;
    int m_selectionCounter = 0;
    QTimer m_refresh;
};
