// The grid preferences page.
#include "view/wnd/GridPage.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/DialogLayout.h"
#include "view/GridPresetEdit.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/GridManDlg.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Shows the grid pen and the reticule colour and writes them to the Ruler section of the profile
// on Apply. The constructor builds the controls and loads the stored values, with the context's
// colours as fallbacks; OnApply writes the same entries and then has RepaintAllViews tell the open
// views. The reticule colour belongs to the astro edition and is also kept in the running
// program's view services. Grid presets are handled apart from this by ManageGridPresets.
const QString RulerSection = QStringLiteral("Ruler");

// Starts from the label's own font, so the title differs from the other labels in weight alone.
QLabel* GroupTitle(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    SetControlId(label, id);
    return label;
}

} // namespace

CGridPage::CGridPage(const PreferencesContext& context, QWidget* parent)
    : CPreferencesPage(parent), m_context(context)
{
    const RegistryProfile* profile = m_context.profile;
    // Without a profile each setting takes its fallback, so the page can be built with a null
    // profile.
    const auto profileInt = [profile](const char* entry, int32_t fallback) {
        return profile ? profile->getInt(RulerSection, QString::fromLatin1(entry), fallback)
                       : fallback;
    };

    auto* layout = new QGridLayout(this);
    QLabel* gridGroup = GroupTitle(tr("Grid"), 1141, this);
    layout->addWidget(gridGroup, 0, 0, 1, 2);

    layout->addWidget(new QLabel(tr("Line Style:"), this), 1, 0);
    m_style = new QComboBox(this);
    SetControlId(m_style, 1143);
    for (const char* key :
         {"ids_linestylesolid", "ids_linestyledash", "ids_linestyledot", "ids_linestyledashdot"})
        m_style->addItem(i18n_string(QString::fromLatin1(key)));
    // Holds a stored value to the four rows: 7 selects row 3 and -1 row 0, where an index outside
    // the list would leave the box blank.
    m_style->setCurrentIndex(std::clamp(profileInt("GridStyle", 0), 0, 3));
    layout->addWidget(m_style, 1, 1);

    layout->addWidget(new QLabel(tr("Line Width:"), this), 2, 0);
    m_width = new QComboBox(this);
    SetControlId(m_width, 1147);
    m_width->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // The stored width is not the row number; this helper and GridPixelFromWidthRow in OnApply
    // convert between them and must stay a pair.
    m_width->setCurrentIndex(GridWidthRowFromPixel(profileInt("GridPixel", 0)));
    layout->addWidget(m_width, 2, 1);

    layout->addWidget(new QLabel(tr("Color:"), this), 3, 0);
    m_gridColour = new CColorButton(RGB(255, 0, 0), this);
    SetControlId(m_gridColour, 1092);
    // The profile holds signed integers, so the colour is cast to int32_t and back; both types
    // have 32 bits and no colour bits are lost.
    m_gridColour->SetColor(COLORREF(profileInt("clrGrid", int32_t(m_context.gridColor))));
    layout->addWidget(m_gridColour, 3, 1);

    QLabel* reticuleGroup = GroupTitle(tr("Reticule"), 1177, this);
    layout->addWidget(reticuleGroup, 4, 0, 1, 2);
    auto* reticuleLabel = new QLabel(tr("Color:"), this);
    SetControlId(reticuleLabel, 1182);
    layout->addWidget(reticuleLabel, 5, 0);
    // Made in both editions, so that m_reticuleColour is valid for the connection below and for
    // the accessor; without astro it is only hidden.
    m_reticuleColour = new CColorButton(RGB(255, 0, 0), this);
    SetControlId(m_reticuleColour, 1101);
    m_reticuleColour->SetColor(
        COLORREF(profileInt("clrReticule", int32_t(m_context.reticuleColor))));
    layout->addWidget(m_reticuleColour, 5, 1);

    auto* manage = new QPushButton(tr("Preset Management..."), this);
    SetControlId(manage, 1131);
    layout->addWidget(manage, 6, 0, 1, 2, Qt::AlignLeft);
    layout->setRowStretch(7, 1);
    layout->setColumnStretch(2, 1);

    // The microscope edition has no reticule, and its grid settings stand alone on the page.
    if (!m_context.astro)
        for (QWidget* w :
             {static_cast<QWidget*>(gridGroup), static_cast<QWidget*>(reticuleGroup),
              static_cast<QWidget*>(reticuleLabel), static_cast<QWidget*>(m_reticuleColour)})
            w->hide();
    i18n_dialog(this, QStringLiteral("IDD_GRID"));

    // Connected after the stored values are set, since setting an index would otherwise mark the
    // page as modified when it opens.
    connect(m_style, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    connect(m_width, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    m_gridColour->setColorChanged([this](COLORREF) { SetModified(); });
    m_reticuleColour->setColorChanged([this](COLORREF) { SetModified(); });
    // Does not mark the page as modified: the manager saves its list on its own OK, whatever
    // happens to this page.
    connect(manage, &QPushButton::clicked, this, [this] { ManageGridPresets(this); });
}

bool CGridPage::OnApply()
{
    if (const RegistryProfile* profile = m_context.profile) {
        profile->writeInt(RulerSection, QStringLiteral("clrGrid"),
                          int32_t(m_gridColour->GetShownColor()));
        // The row number itself is stored, so the order of the styles in the constructor is part
        // of the saved format.
        profile->writeInt(RulerSection, QStringLiteral("GridStyle"), m_style->currentIndex());
        profile->writeInt(RulerSection, QStringLiteral("GridPixel"),
                          GridPixelFromWidthRow(m_width->currentIndex()));
        // Without astro the colour button is hidden, so the stored reticule colour is left as it
        // is.
        if (m_context.astro)
            profile->writeInt(RulerSection, QStringLiteral("clrReticule"),
                              int32_t(m_reticuleColour->GetShownColor()));
    }
    // Stands outside the profile check, so the new colour takes effect in the running program even
    // when nothing can be stored.
    if (m_context.astro)
        TheViewServices().reticleColour = m_reticuleColour->GetShownColor();
    // Comes after the writes because the views read the pen again when told to repaint.
    RepaintAllViews();
    return true;
}

void RegisterGridPage()
{
    // Registers a factory, not a page, so each page is built from the context handed over at that
    // moment.
    RegisterPreferencesPage(
        "CGridPage", [](const PreferencesContext& context) { return new CGridPage(context); });
}

void RepaintAllViews()
{
    // Walks the views found among the widgets, not the list kept by RegisterImageView, so a view
    // is reached whether or not it was registered.
    for (CScopeView* view : AllScopeViews())
        SendMessage(view->handle(), ViewMsg::Repaint, 0, 0);
}
