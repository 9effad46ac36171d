/*
 * Extends the toolkit's file dialog with a side panel that previews the current file and shows its
 * name and size. A change of selection runs through COpenDlg::OnSelectionChanged, which has
 * CBitmapPreview decode a reduced copy and then fills the labels from the size the preview
 * recorded. When the check box is off, the path is no regular file or decoding fails, picture and
 * labels are cleared together, so they do not describe different files. The path is remembered
 * even while the preview is off, so that switching it on can show the file at once.
 */
#include "browser/wnd/OpenDlg.h"

#include "browser/ThumbnailImage.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

// The relatively longer side fills the preview less its frame, the other follows the proportions.
// A 200 x 100 image in a 100 x 100 preview has ratios 2 and 1: the height becomes 100 * 100 / 200
// = 50 and the result is (1, 25, 98, 50). At 100 x 200 the second branch gives (25, 1, 50, 98).
// Products are taken in 64 bits so that large images do not overflow. Empty images, or previews
// with no room inside the frame, give an empty rectangle.
QRect PreviewTargetRect(int w, int h, int cw, int ch)
{
    if (w <= 0 || h <= 0 || cw <= 2 || ch <= 2)
        return {};
    if (float(w) / float(cw) > float(h) / float(ch)) {
        const int th = int(int64_t(h) * cw / w);
        return QRect(1, (ch - th) / 2, cw - 2, th);
    }
    const int tw = int(int64_t(w) * ch / h);
    return QRect((cw - tw) / 2, 1, tw, ch - 2);
}

CBitmapPreview::CBitmapPreview(bool astronomy, QWidget* parent)
    : QWidget(parent), m_astronomy(astronomy)
{
    setObjectName(QStringLiteral("Preview1000"));
    setMinimumSize(160, 160);
}

void CBitmapPreview::FreeImage()
{
    m_image = QImage();
    m_width = m_height = 0;
    update();
}

// The old image is freed first, so after a failure the preview is empty rather than showing the
// previous file.
bool CBitmapPreview::LoadFile(const QString& path)
{
    FreeImage();
    // The readers of the browser's thumbnails: the program's own for its formats, the
    // image-file library for the rest, deep colour reduced to 24 bits.
    const int box = std::max(256, std::max(width(), height()));
    DecodedThumbnails decoded = DecodeImageForThumbnail(path.toStdU16String(), m_astronomy, box, 1);
    if (!decoded.large || decoded.imageWidth == 0 || decoded.imageHeight == 0)
        return false;
    // This QImage only wraps the decoder's buffer, which dies with decoded at the end of the
    // function, so it must not be kept itself.
    const QImage rows(decoded.large.get(), decoded.largeWidth, decoded.largeHeight,
                      int(ThumbnailStride(decoded.largeWidth)), QImage::Format_BGR888);
    m_image = rows.mirrored(false, true); // bottom-up rows, and a copy of our own
    // The file's own size, not that of the reduced copy: the labels show it and paintEvent takes
    // the proportions from it.
    m_width = int(decoded.imageWidth);
    m_height = int(decoded.imageHeight);
    update();
    return true;
}

// Draws a white area in a black frame, then the image, or a blue cross from corner to corner when
// there is none.
void CBitmapPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect c = rect();
    painter.fillRect(c.adjusted(1, 1, -1, -1), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(c.adjusted(0, 0, -1, -1));
    if (m_image.isNull() || m_width <= 0 || m_height <= 0) {
        painter.setPen(QPen(QColor(0, 0, 255), 2));
        painter.drawLine(c.topLeft(), c.bottomRight());
        painter.drawLine(c.topRight(), c.bottomLeft());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(PreviewTargetRect(m_width, m_height, c.width(), c.height()), m_image);
}

COpenDlg::COpenDlg(bool astronomy, bool preview, std::function<void(bool)> previewChanged,
                   QWidget* parent)
    : QFileDialog(parent), m_preview(new CBitmapPreview(astronomy)),
      m_previewBox(new QCheckBox(QStringLiteral("Preview"))), m_path(new QLabel),
      m_width(new QLabel), m_height(new QLabel), m_previewChanged(std::move(previewChanged))
{
    setObjectName(QStringLiteral("OpenDialog"));
    // The panel is added to the toolkit's own dialog, not to the desktop's.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("IDD_OPENDLG"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    m_previewBox->setObjectName(QStringLiteral("Check1001"));
    // Set before toggled is connected, so the initial state is not reported through previewChanged
    // as a change by the user.
    m_previewBox->setChecked(preview);
    column->addWidget(m_previewBox);
    column->addWidget(m_preview, 1);
    column->addWidget(new QLabel(QStringLiteral("Current File:")));
    m_path->setObjectName(QStringLiteral("Static1002"));
    m_path->setWordWrap(true);
    column->addWidget(m_path);
    auto* group = new QGroupBox(QStringLiteral("Image Information/Preview"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Width:")), 0, 0);
    grid->addWidget(m_width, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height:")), 1, 0);
    grid->addWidget(m_height, 1, 1);
    m_width->setObjectName(QStringLiteral("Static1004"));
    m_height->setObjectName(QStringLiteral("Static1007"));
    column->addWidget(group);
    // The panel becomes a new last column beside all existing rows: in a grid of 4 rows and 3
    // columns it goes to column 3 and spans 4 rows.
    if (auto* layout = qobject_cast<QGridLayout*>(this->layout()))
        layout->addWidget(panel, 0, layout->columnCount(), layout->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this,
            [this](const QString& path) { OnSelectionChanged(path); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { Clear(); });
    connect(m_previewBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_previewChanged)
            m_previewChanged(on);
        // The switch takes effect at once: on loads the remembered path, off empties the panel.
        if (on)
            OnSelectionChanged(m_current);
        else
            Clear();
    });
}

void COpenDlg::Clear()
{
    m_preview->FreeImage();
    m_path->clear();
    m_width->clear();
    m_height->clear();
}

void COpenDlg::OnSelectionChanged(const QString& path)
{
    m_current = path;
    // The tests run from left to right and LoadFile comes last, so nothing is decoded for folders
    // or while the preview is off.
    if (!path.isEmpty() && IsRegularFilePath(path) && m_previewBox->isChecked() &&
        m_preview->LoadFile(path)) {
        m_width->setText(QString::number(m_preview->imageWidth()));
        m_height->setText(QString::number(m_preview->imageHeight()));
        m_path->setText(ShownFileName(path));
        // Paints now instead of waiting for the event loop.
        m_preview->repaint();
        return;
    }
    Clear();
}

QString COpenDlg::pathText() const
{
    return m_path->text();
}

QString COpenDlg::widthText() const
{
    return m_width->text();
}

QString COpenDlg::heightText() const
{
    return m_height->text();
}
