// CCompareView: two to four image windows of one image size side by side, at one zoom and one
// scroll position, drawn with QPainter from the windows' images.
#pragma once

#include "browser/compare/CompareZoom.h"
#include "platform/win/CommandTarget.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QSize>

#include <functional>
#include <vector>

class CScopeView;

struct CompareHost {
    // The zoom reached the main frame's zoom box.
    std::function<void(int32_t num, int32_t den)> showZoomPercent;
    // Activates the image window of a view (double-click on its pane).
    std::function<void(CScopeView* view)> activateView;
    // Settings\CtrlZoom: the wheel zooms only with Ctrl held.
    std::function<bool()> ctrlZoom;
};

namespace CompareCmd {
inline constexpr uint32_t Track = 30775;
inline constexpr uint32_t ActualSize = 30780;
inline constexpr uint32_t Zoom100 = 230;
inline constexpr uint32_t BestFit = 30779;
inline constexpr uint32_t BestFitKey = 31425;
inline constexpr uint32_t Zoom50 = 31412;
inline constexpr uint32_t Zoom33 = 31411;
inline constexpr uint32_t Zoom25 = 31413;
inline constexpr uint32_t Zoom20 = 31414;
inline constexpr uint32_t FitWidth = 31185;
inline constexpr uint32_t FitHeight = 31186;
inline constexpr uint32_t FitWindow = 31187;
inline constexpr uint32_t ZoomIn = 30981;
inline constexpr uint32_t ZoomOut = 30982;
} // namespace CompareCmd

class CCompareView : public QAbstractScrollArea, public CommandTarget {
public:
    explicit CCompareView(CompareHost host, QWidget* parent = nullptr);
    ~CCompareView() override;

    // SetPanes: 2 to 4 views of equal image size (a live view: its live picture's size); fits
    // the zoom (never above 100 %). A window with a live pane becomes the live compare window.
    void SetPanes(const std::vector<CScopeView*>& views);
    // A live view showed a new frame: its panes are drawn again while this is the current tab.
    void OnLiveFrame(const CScopeView* liveView);
    void ZoomToFit(int mode);
    void SetZoom(int32_t num, int32_t den);
    void ScrollBy(int32_t dx, int32_t dy);
    ZoomRatioValue zoom() const { return {m_zoomNum, m_zoomDen}; }
    int32_t scrollX() const;
    int32_t scrollY() const;
    int32_t gap() const { return m_gap; }
    int paneCount() const { return int(m_panes.size()); }
    // Views still shown (closed image windows leave blank panes).
    int liveViewCount() const;
    // A pane shows a live or playback view.
    bool hasLivePane() const;
    QString ZoomText() const;
    QString SizeText() const;

    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;
    std::optional<bool> OnCheckCommand(uint32_t id) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Pane {
        QPointer<CScopeView> view;
        QImage cache; // the view's image in display form
        const void* cachedFrom = nullptr;
    };
    int64_t zoomedWidth() const;
    int64_t zoomedHeight() const;
    PaneRect paneRect(int index) const;
    void UpdateScrollBars();
    bool ImagesFit() const;
    void UpdateCursor();
    void ViewClosed();
    void DrawLivePane(QPainter& painter, const CScopeView* view, const QRect& imageRect);

    CompareHost m_host;
    std::vector<Pane> m_panes;
    int32_t m_imageWidth = 0, m_imageHeight = 0;
    int32_t m_zoomNum = 1, m_zoomDen = 1;
    int32_t m_gap = 4;
    bool m_tracking = false;
    QPoint m_trackPoint;
};

// The compare window that shows live video (at most one), and whether one of its panes still
// shows a live or playback view: a second live comparison is refused while it does.
CCompareView* LiveCompareWindow();
bool CompareHasLivePane();
// The size a view takes part in a comparison with: a live view's live picture, else its image.
QSize ComparePaneImageSize(const CScopeView* view);
