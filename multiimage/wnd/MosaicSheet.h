// The contact sheet: open images side by side on pages of a fixed pixel size, each with its
// name, a title, a page number and a footer; every page becomes a new image window.
#pragma once

#include "multiimage/fusion/MosaicLayout.h"
#include "multiimage/wnd/ImagePickLists.h"
#include "platform/win/WindowMessage.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QLabel;

// Values kept while the program runs (not in the profile).
struct MosaicSettings {
    int pageWidth = 1024;
    int pageHeight = 1280;
    int rowSpacing = 10;
    int columnSpacing = 10;
    QString title = QStringLiteral("Title");
    QString footer;
};
MosaicSettings& TheMosaicSettings();

// Draws the pages of chosen images (24-bit results, one per page). Empty when there is
// nothing to place or no memory; pages drawn before a failure are kept.
std::vector<PackedDibPtr> RenderMosaicPages(const std::vector<PickImage>& chosen,
                                            const MosaicPageSpec& spec, const QFont& font,
                                            const MosaicSettings& settings);

class CMosaicSheet : public QDialog {
public:
    // Pages go to mainFrame with message 1141 (a PackedDibPtr block each).
    CMosaicSheet(std::vector<PickImage> sources, WindowHandle mainFrame, QWidget* parent = nullptr);

    // OK and Apply: draws the pages when something changed since the last drawing.
    bool Apply();
    ImagePickLists* lists() const { return m_lists; }
    MosaicPageSpec pageSpec() const;
    // The printer's page setup behind "Change...": fills the paper size in thousandths of an
    // inch and the printer's dots per inch; false when cancelled. Tests replace it.
    std::function<bool(int& paperWidthThou, int& paperHeightThou, int& dpiX, int& dpiY)>
        pageSetup;

private:
    void changed();
    void setAutoGrid();
    void syncPageSize();

    WindowHandle m_mainFrame;
    ImagePickLists* m_lists;
    QFont m_font;
    bool m_dirty = false;
    QSpinBox *m_rows, *m_columns, *m_width, *m_height, *m_rowSpacing, *m_columnSpacing;
    QCheckBox *m_auto, *m_quarter;
    QRadioButton *m_defaultSize, *m_printerSize;
    QLineEdit *m_title, *m_footer;
    QLabel* m_fontText;
    QPushButton* m_pageSetup;
    QLabel* m_paperText;
    QPushButton* m_apply;
    int m_printerWidth, m_printerHeight;
    bool m_syncing = false;
};
