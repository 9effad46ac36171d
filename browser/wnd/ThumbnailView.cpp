/*
 * Shows the open image windows as a scrolling grid of captioned thumbnails and runs commands on
 * the selected ones. A timer calls RefreshEntries, which matches the entry list to the views the
 * host reports; paintEvent then builds missing thumbnails for the cells it draws. Layout, painting
 * and hit testing share cellRect, so they agree on where an entry lies. The menu asks
 * OnUpdateCommand for each item's state, and OnCommand asks it again before acting. Work on the
 * views goes out through the host's callbacks, which may be empty, or to the composite, file and
 * report helpers.
 */
#include "browser/wnd/ThumbnailView.h"

#include "browser/wnd/CompareView.h"
#include "image/DibQImage.h"
#include "image/ImageServices.h"
#include "multiimage/composite/CompositeArithmetic.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ColorRef.h"
#include "platform/win/FileNameText.h"
#include "ui/ThemeColors.h"
#include "view/DocumentTitle.h"
#include "view/ViewServices.h"
#include "view/wnd/CompositeOfViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Live and playback views have a changing picture, so the composite, compare and path commands
// treat them apart from still images.
bool ThumbnailIsLiveKind(const CScopeView* view)
{
    return view->kind() == ViewLive || view->kind() == ViewPlayback;
}

} // namespace

// The metrics are set before the first RefreshEntries, because that call may already lay out the
// grid. Without a scale callback the sizes keep their defaults and the caption gets 4 unscaled
// pixels of padding.
CThumbnailView::CThumbnailView(ThumbnailHost host, QWidget* parent)
    : QAbstractScrollArea(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("ThumbnailView"));
    setWindowTitle(i18n_string(QStringLiteral("ids_thumbnail")));
    setFocusPolicy(Qt::StrongFocus);
    // The viewport is not erased before painting, so paintEvent has to fill the background itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_host.scale) {
        m_thumbSize = m_host.scale(128);
        m_spacing = m_host.scale(4);
    }
    m_captionHeight = fontMetrics().height() + (m_host.scale ? m_host.scale(4) : 4);
    // Image windows come and go while the window is open: the list follows them.
    m_refresh.setInterval(500);
    connect(&m_refresh, &QTimer::timeout, this, [this] { RefreshEntries(); });
    m_refresh.start();
    RefreshEntries();
}

// Drops entries whose view is gone or no longer listed, appends new views, and marks thumbnails of
// replaced images for rebuilding. Entries that stay keep their place, selection and selection
// number. Layout and command states are refreshed only if something changed.
void CThumbnailView::RefreshEntries()
{
    const std::vector<CScopeView*> views =
        m_host.views ? m_host.views() : std::vector<CScopeView*>{};
    const size_t before = m_entries.size();
    std::erase_if(m_entries, [&views](const Entry& e) {
        return e.view.isNull() ||
               std::find(views.begin(), views.end(), e.view.data()) == views.end();
    });
    bool changed = before != m_entries.size();
    for (CScopeView* view : views) {
        // A view without an image is passed over and gets its entry on a later call, once it has
        // one.
        if (!view->image())
            continue;
        if (std::none_of(m_entries.begin(), m_entries.end(),
                         [view](const Entry& e) { return e.view == view; })) {
            Entry e;
            e.view = view;
            m_entries.push_back(e);
            changed = true;
        }
    }
    // A replaced image is drawn again.
    for (Entry& e : m_entries)
        if (e.view && e.view->image() != e.thumbFrom) {
            // Only emptied here; paintEvent builds it again when the cell is drawn and records the
            // new source in thumbFrom.
            e.thumb = QImage();
            changed = true;
        }
    if (changed) {
        UpdateScrollSize();
        Changed();
    }
}

int CThumbnailView::selectedCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry& e) { return e.selected; }));
}

// Null for an index out of range, such as the -1 of hitTest, so callers can pass a hit straight
// in.
CScopeView* CThumbnailView::entryView(int index) const
{
    return index >= 0 && index < entryCount() ? m_entries[size_t(index)].view.data() : nullptr;
}

// The stored file's name comes first for a database image, then the name of the document's file,
// and last the title of the frame or, without one, of the view. An empty stored title falls
// through to the next choice.
QString CThumbnailView::entryCaption(int index) const
{
    const CScopeView* view = entryView(index);
    if (!view)
        return {};
    // A record's image has no file of its own: it goes by the stored file's name, as its
    // window does.
    if (!view->DatabaseBlobId().isEmpty())
        if (const QString title = DatabaseDocumentTitle(view->DatabaseFileName(), false);
            !title.isEmpty())
            return title;
    if (const QString path = view->DocumentFilePath(); !path.isEmpty())
        return QFileInfo(path).fileName();
    return view->frame() ? view->frame()->windowTitle() : view->windowTitle();
}

bool CThumbnailView::isSelected(int index) const
{
    return index >= 0 && index < entryCount() && m_entries[size_t(index)].selected;
}

void CThumbnailView::setSelected(int index, bool selected)
{
    if (index < 0 || index >= entryCount())
        return;
    Entry& e = m_entries[size_t(index)];
    // The number is given only when an entry goes from unselected to selected; selecting it again
    // keeps its place. Selecting A, B, then A once more leaves the order A, B, while clearing A in
    // between makes it B, A.
    if (selected && !e.selected)
        e.order = ++m_selectionCounter;
    e.selected = selected;
    Changed();
}

void CThumbnailView::Changed()
{
    viewport()->update();
    // The status bar's count and the commands follow the selection and the entries.
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

// How many cells fit side by side, at least one even in a very narrow window. Thumbnails of 128
// with a spacing of 4 make cells 136 wide, so a viewport of 700 holds 5.
int CThumbnailView::columns() const
{
    const int cellWidth = m_thumbSize + 2 * m_spacing;
    return std::max(1, viewport()->width() / std::max(1, cellWidth));
}

// Viewport coordinates of a cell, filled row by row and shifted by the scroll position. With 5
// columns, index 7 is column 2 of row 1.
QRect CThumbnailView::cellRect(int index) const
{
    const int cellWidth = m_thumbSize + 2 * m_spacing;
    const int cellHeight = cellWidth + m_captionHeight;
    const int c = columns();
    return QRect(cellWidth * (index % c) - horizontalScrollBar()->value(),
                 (index / c) * cellHeight - verticalScrollBar()->value(), cellWidth, cellHeight);
}

// Must run after a change of the entry count or the viewport size, as both alter the grid.
void CThumbnailView::UpdateScrollSize()
{
    const int cellWidth = m_thumbSize + 2 * m_spacing;
    const int cellHeight = cellWidth + m_captionHeight;
    const int c = columns();
    // Rounded up: 11 entries in 5 columns give (11 + 4) / 5 = 3 rows.
    const int rows = (entryCount() + c - 1) / c;
    // Above zero only when the viewport is narrower than a single cell, since otherwise the
    // columns are chosen to fit.
    horizontalScrollBar()->setRange(0, std::max(0, cellWidth * c - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, cellHeight * rows - viewport()->height()));
    horizontalScrollBar()->setPageStep(cellWidth);
    verticalScrollBar()->setPageStep(cellHeight);
}

void CThumbnailView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollSize();
}

void CThumbnailView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Brings the list up to date at once instead of at the next timer tick.
    RefreshEntries();
}

// cellRect reads the scroll bars, so a repaint is all that scrolling needs.
void CThumbnailView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Draws only the cells that touch the exposed area. Thumbnails are made here on first need, so
// images that are never scrolled into view cost no scaling.
void CThumbnailView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const COLORREF bk = GetThemeBkColor();
    // CLR_NONE means the theme sets no colour; the widget's palette supplies it then, and the same
    // holds for the text below.
    const QColor background = bk == CLR_NONE ? palette().color(QPalette::Base) : ToQColor(bk);
    const COLORREF tc = GetThemeTextColor();
    const QColor text = tc == CLR_NONE ? palette().color(QPalette::Text) : ToQColor(tc);
    painter.fillRect(event->rect(), background);
    for (int i = 0; i < entryCount(); ++i) {
        const QRect cell = cellRect(i);
        if (!cell.intersects(event->rect()))
            continue;
        Entry& e = m_entries[size_t(i)];
        if (!e.view || !e.view->image())
            continue;
        // The same inset as in hitTest, so the highlighted area is exactly the one that answers to
        // a click.
        const QRect hit = cell.adjusted(m_spacing, m_spacing, -m_spacing, -m_spacing);
        if (e.selected)
            painter.fillRect(hit, palette().color(QPalette::Highlight));
        if (e.thumb.isNull()) {
            const QImage full = DibToQImage(e.view->image());
            e.thumbFrom = e.view->image();
            // Only images larger than the thumbnail are scaled: with a size of 128, 1024 x 512
            // becomes 128 x 64, while 100 x 50 stays as it is. copy() gives the small one pixels
            // of its own.
            if (!full.isNull())
                e.thumb = (full.width() > m_thumbSize || full.height() > m_thumbSize)
                              ? full.scaled(m_thumbSize, m_thumbSize, Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation)
                              : full.copy();
        }
        const QRect box(cell.left() + m_spacing, cell.top() + m_spacing, m_thumbSize, m_thumbSize);
        // Centred in the square: a 128 x 64 thumbnail is drawn 32 below the top of the box.
        if (!e.thumb.isNull())
            painter.drawImage(QPoint(box.left() + (m_thumbSize - e.thumb.width()) / 2,
                                     box.top() + (m_thumbSize - e.thumb.height()) / 2),
                              e.thumb);
        // QRect::bottom() is the last row inside the box, so + 1 starts the caption directly below
        // it.
        const QRect caption(box.left(), box.bottom() + 1, box.width(), m_captionHeight);
        const QString name = entryCaption(i);
        painter.setPen(e.selected ? palette().color(QPalette::HighlightedText) : text);
        painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(name, Qt::ElideRight, caption.width()));
    }
}

// The spacing around a cell belongs to no entry: a point there, or on empty ground, gives -1.
int CThumbnailView::hitTest(const QPoint& client) const
{
    for (int i = 0; i < entryCount(); ++i)
        if (cellRect(i).adjusted(m_spacing, m_spacing, -m_spacing, -m_spacing).contains(client))
            return i;
    return -1;
}

// A plain click selects one entry and clears the rest, Ctrl with the left button toggles one, and
// a right click on a selected entry leaves the selection alone.
void CThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    setFocus();
    const int hit = hitTest(event->position().toPoint());
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && event->button() == Qt::LeftButton) {
        // On empty ground hit is -1 and setSelected ignores it, so a missed Ctrl click does not
        // lose the selection.
        setSelected(hit, !isSelected(hit));
        return;
    }
    if (hit >= 0 && isSelected(hit) && event->button() == Qt::RightButton)
        return; // the context menu acts on the selection
    // The hit entry is left out, so one that was already selected keeps its selection number.
    for (int i = 0; i < entryCount(); ++i)
        if (i != hit)
            m_entries[size_t(i)].selected = false;
    setSelected(hit, true);
    // setSelected returns early for -1, so after a click on empty ground this is what repaints the
    // cleared entries.
    viewport()->update();
}

void CThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int hit = hitTest(event->position().toPoint());
    if (CScopeView* view = entryView(hit); view && m_host.activateView)
        m_host.activateView(view);
}

void CThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Each item is enabled by the same test OnCommand applies later; a command without a state is
    // shown disabled.
    auto add = [&](uint32_t id, const char* text) {
        QAction* a = menu.addAction(QString::fromUtf8(text));
        a->setEnabled(OnUpdateCommand(id).value_or(false));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    // The astronomy edition's menu keeps to saving, closing and the file commands.
    const bool astronomy = TheViewServices().astronomy;
    if (!astronomy)
        add(ThumbCmd::QuickSave, "&Quick Save...");
    add(ThumbCmd::BatchSave, "&Batch Save...");
    menu.addSeparator();
    add(ThumbCmd::Close, "&Close");
    add(ThumbCmd::CloseOthers, "Close Ot&hers");
    add(ThumbCmd::Delete, "&Delete");
    if (!astronomy) {
        menu.addSeparator();
        add(ThumbCmd::SelectAll, "Select &All");
        add(ThumbCmd::SelectNone, "Select &None");
    }
    menu.addSeparator();
    add(ThumbCmd::FileProperties, "&File Properties...");
    add(ThumbCmd::CopyFullPath, "Cop&y Full Path");
    add(ThumbCmd::BrowseFolder, "&Browse Containing Folder");
    add(ThumbCmd::OpenFolder, "&Open Containing Folder");
    // The items below are for the other edition only, so this menu is shown here and ends.
    if (astronomy) {
        menu.exec(event->globalPos());
        return;
    }
    add(ThumbCmd::ExternalApplication, "Externa&l Application");
    menu.addSeparator();
    add(ThumbCmd::Compare, "Co&mpare");
    add(ThumbCmd::Stitch, "S&titch...");
    add(ThumbCmd::Hdr, "&High Dynamic Range (HDR)...");
    add(ThumbCmd::ColorComposite, "Color &Composite...");
    add(ThumbCmd::Edf, "ED&F...");
    menu.addSeparator();
    AddReportItems(menu);
    menu.addSeparator();
    add(ThumbCmd::InsertIntoDatabase, "&Insert into Database...");
    menu.exec(event->globalPos());
}

// The selected views, either in the order of the grid or in the order they were selected. The
// pointers into m_entries hold because the list is not changed in between.
std::vector<CScopeView*> CThumbnailView::SelectedViews(bool selectionOrder) const
{
    std::vector<const Entry*> chosen;
    for (const Entry& e : m_entries)
        if (e.selected && e.view)
            chosen.push_back(&e);
    if (selectionOrder)
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<CScopeView*> out;
    for (const Entry* e : chosen)
        out.push_back(e->view);
    return out;
}

// The selected still images of the first one's size, in selection order.
std::vector<CScopeView*> CThumbnailView::CompareViews() const
{
    // The selection in window order; every image must have the first one's size, and one
    // that has not stops the comparison. A live picture joins only while no compare window
    // shows live video.
    std::vector<CScopeView*> out;
    QSize size;
    for (CScopeView* view : SelectedViews(false)) {
        // One live view that cannot join empties the whole result instead of being left out, which
        // disables the compare command.
        if (ThumbnailIsLiveKind(view) && CompareHasLivePane())
            return {};
        const QSize own = ComparePaneImageSize(view);
        // The first view sets the size and the rest must equal it. Views of 640 x 480, 640 x 480
        // and 800 x 600 give an empty list, not the first two.
        if (own.isEmpty() || (!out.empty() && own != size))
            return {};
        size = own;
        out.push_back(view);
    }
    return out;
}

// A single live view answers for itself. Otherwise the first still image in selection order
// decides alone: it must have an image, be no composite channel and be grey or RGB. With no still
// image among the selected views the answer is no, as it is while a composite dialog is open.
bool CThumbnailView::CanCompose() const
{
    if (CDialogColorComposite::AnyOpen())
        return false;
    const std::vector<CScopeView*> views = SelectedViews(true);
    if (views.size() == 1 && ThumbnailIsLiveKind(views.front()))
        return views.front()->CompositeCommandState(ThumbCmd::ColorComposite).value_or(false);
    for (CScopeView* view : views)
        if (!ThumbnailIsLiveKind(view))
            return view->image() && !view->compositeChannel() && IsGreyOrRgbDib(view->image());
    return false;
}

// Makes the same split as CanCompose: a lone live view handles the command itself, else the stills
// are passed on in selection order, with live views and composite channels left out.
void CThumbnailView::Compose()
{
    const std::vector<CScopeView*> views = SelectedViews(true);
    if (views.size() == 1 && ThumbnailIsLiveKind(views.front())) {
        views.front()->OnCompositeCommand(ThumbCmd::ColorComposite);
        return;
    }
    std::vector<CScopeView*> stills;
    for (CScopeView* view : views)
        if (!ThumbnailIsLiveKind(view) && !view->compositeChannel())
            stills.push_back(view);
    OpenCompositeOfViews(stills, window(), TheImageServices().mainFrame, this);
}

// Empty unless exactly one view is selected and it is not live. OnUpdateCommand disables the path
// commands on an empty result, so OnCommand can use the path without a further test.
QString CThumbnailView::FirstSelectedPath() const
{
    const std::vector<CScopeView*> views = SelectedViews(false);
    if (views.size() != 1 || ThumbnailIsLiveKind(views.front()))
        return {};
    return views.front()->DocumentFilePath();
}

// Selected and total, for example "2/5".
QString CThumbnailView::StatusText() const
{
    return QStringLiteral("%1/%2").arg(selectedCount()).arg(entryCount());
}

// The report and file helpers are asked first, and the switch sees only what they do not know. No
// value means the command is not handled by this window, which differs from false, a known command
// that is disabled now.
std::optional<bool> CThumbnailView::OnUpdateCommand(uint32_t id) const
{
    if (const std::optional<bool> report = ReportCommandState(id))
        return report;
    if (const std::optional<bool> file = FileCommandState(id))
        return file;
    switch (id) {
    case ThumbCmd::Close:
    case ThumbCmd::SelectNone:
        return selectedCount() > 0;
    case ThumbCmd::CloseOthers:
        // Needs at least one unselected entry; with nothing selected it is enabled and covers them
        // all.
        return selectedCount() < entryCount();
    case ThumbCmd::SelectAll:
        return true;
    case ThumbCmd::FileProperties:
    case ThumbCmd::BrowseFolder:
    case ThumbCmd::OpenFolder:
    case ThumbCmd::CopyFullPath: {
        const QString path = FirstSelectedPath();
        // The file must still exist on disk, not just have a path.
        return !path.isEmpty() && PathExists(path);
    }
    case ThumbCmd::Compare: {
        const size_t n = CompareViews().size();
        // Only pairs and fours can be compared. CompareViews gives an empty list for sizes that do
        // not match, which fails here as well.
        return n == 2 || n == 4;
    }
    case ThumbCmd::ColorComposite:
        return CanCompose();
    default:
        return std::nullopt;
    }
}

// Returns whether the command belongs to this window, not whether it did anything: a disabled one
// is taken and dropped with true, an unknown one gives false.
bool CThumbnailView::OnCommand(uint32_t id)
{
    if (!OnUpdateCommand(id).has_value())
        return false;
    if (!OnUpdateCommand(id).value())
        return true;
    switch (id) {
    case ThumbCmd::Close:
    case ThumbCmd::CloseOthers: {
        // The views are gathered before the first is closed, because closing may change m_entries
        // while it is being walked.
        std::vector<CScopeView*> views;
        // One comparison serves both commands: Close takes the entries with selected true,
        // CloseOthers those with false.
        for (const Entry& e : m_entries)
            if (e.view && e.selected == (id == ThumbCmd::Close))
                views.push_back(e.view);
        for (CScopeView* view : views)
            if (m_host.closeView)
                m_host.closeView(view);
        break;
    }
    // Entries already selected are skipped and keep their numbers; the others are numbered after
    // them in grid order.
    case ThumbCmd::SelectAll:
        for (int i = 0; i < entryCount(); ++i)
            if (!isSelected(i))
                setSelected(i, true);
        break;
    case ThumbCmd::SelectNone:
        for (Entry& e : m_entries)
            e.selected = false;
        viewport()->update();
        break;
    case ThumbCmd::FileProperties:
        if (m_host.showProperties)
            m_host.showProperties(FirstSelectedPath());
        break;
    case ThumbCmd::CopyFullPath:
        QApplication::clipboard()->setText(FirstSelectedPath());
        break;
    case ThumbCmd::BrowseFolder:
        if (m_host.browseContainingFolder)
            m_host.browseContainingFolder(FirstSelectedPath());
        break;
    case ThumbCmd::OpenFolder:
        // Unlike browsing, which gets the file's path, this callback gets the folder that holds
        // it.
        if (m_host.openFolder)
            m_host.openFolder(ParentFolderPath(FirstSelectedPath()));
        break;
    case ThumbCmd::Compare:
        if (m_host.compare)
            m_host.compare(CompareViews());
        break;
    case ThumbCmd::ColorComposite:
        Compose();
        break;
    // Commands whose state came from the file or report helpers end here, and the file handler is
    // tried first.
    default:
        return OnFileCommand(id) || OnReportCommand(id);
    }
    return true;
}
