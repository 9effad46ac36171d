// The measurement options sheet.
#include "app/DefOptionSheet.h"

#include "app/UnitPage.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/AunitPage.h"
#include "measure/panes/GeneralPage.h"
#include "measure/panes/MeasureListPage.h"
#include "measure/propgrid/PropPage.h"
#include "platform/i18n/I18n.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds a dialog in which a list of captions switches a stack of five pages. One number
// identifies a page everywhere: its list row, stack index, place in m_shown and in the apply
// table, and MeasureOptionsPage value. Selecting a row shows the page and marks it as seen;
// OnApply then runs the marked pages in order and stops at the first refusal. OK closes the sheet
// only when none refuses, after which ShowMeasureOptions repaints the measurement views.
QString DefOptionSheetText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

CDefOptionSheet::CDefOptionSheet(MeasureOptionsPage page, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DefOptionSheetText("ids_measurement"));
    setObjectName(QStringLiteral("DefOptionSheet"));
    m_nav = new QListWidget(this);
    m_stack = new QStackedWidget(this);
    m_general = new CGeneralPage(m_stack);
    m_unit = new CUnitPage(m_stack);
    m_angle = new CAunitPage(m_stack);
    m_list = new CMeasureListPage(m_stack);
    m_objects = new CPropPage(m_stack);
    const QString lengthCaption = DefOptionSheetText("ids_lengthunit");
    const QString angleCaption = DefOptionSheetText("ids_angleunit");
    const QString cobject = DefOptionSheetText("ids_cobject");
    // The other caption is used only when this one has more characters than both unit captions.
    // With unit captions of 11 and 10 characters, one of 20 is replaced and one of 11 is kept.
    const QString objectCaption =
        cobject.size() > lengthCaption.size() && cobject.size() > angleCaption.size()
            ? DefOptionSheetText("ids_object")
            : cobject;
    const QStringList captions{DefOptionSheetText("ids_general"), lengthCaption, angleCaption,
                               DefOptionSheetText("ids_measurelist"), objectCaption};
    // The order here must match the captions, the enum and the table in OnApply, or a row would
    // show or apply the wrong page.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_general, m_unit, m_angle, m_list, m_objects})
        m_stack->addWidget(w);
    int width = 64;
    const QFontMetrics metrics(font());
    for (const QString& c : captions) {
        m_nav->addItem(c);
        width = std::max(width, metrics.horizontalAdvance(c));
    }
    // The text width is held between 64 and 256 before 28 pixels are added: a widest caption of 40
    // gives 92, one of 150 gives 178 and one of 400 gives 284.
    m_nav->setFixedWidth(std::min(width, 256) + 8 + 20);

    auto* body = new QHBoxLayout;
    body->addWidget(m_nav);
    body->addWidget(m_stack, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDefOptionSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    // Connected before SetActivePage is called at the end of the constructor, since that row
    // change is what shows the opening page and marks it as seen. A row of -1 means no selection
    // and must not reach the m_shown index.
    connect(m_nav, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_stack->setCurrentIndex(row);
        m_shown[size_t(row)] = true;
    });
    resize(760, 520);
    SetActivePage(page);
}

void CDefOptionSheet::SetActivePage(MeasureOptionsPage page)
{
    m_nav->setCurrentRow(int(page));
}

bool CDefOptionSheet::OnApply()
{
    // Only pages the user has seen apply, as a page that was never opened holds nothing new.
    const std::array<std::function<bool()>, 5> apply{
        [this] { return m_general->OnApply(); }, [this] { return m_unit->OnApply(); },
        [this] { return m_angle->OnApply(); }, [this] { return m_list->OnApply(); },
        [this] { return m_objects->OnApply(); }};
    // Pages ahead of the refusing one have already been applied and stay so, while later ones are
    // not asked. If page 3 refuses, page 0 keeps its new values and page 4 waits for the next
    // attempt.
    for (size_t i = 0; i < apply.size(); ++i) {
        if (!m_shown[i])
            continue;
        if (!apply[i]()) {
            SetActivePage(MeasureOptionsPage(i));
            return false;
        }
    }
    return true;
}

// A refused page keeps the sheet open, with that page already brought forward by OnApply.
void CDefOptionSheet::accept()
{
    if (!OnApply())
        return;
    QDialog::accept();
}

void ShowMeasureOptions(QWidget* owner, MeasureOptionsPage page)
{
    CDefOptionSheet sheet(page, owner);
    if (sheet.exec() == QDialog::Accepted)
        InvalidateAllMeasureViews();
}
