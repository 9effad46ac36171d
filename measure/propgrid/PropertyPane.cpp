// The property pane: the grid placed inside a one-pixel border, emptied while hidden and
// rebuilt for the current selection when shown.
#include "measure/propgrid/PropertyPane.h"

#include "measure/propgrid/PropertyList.h"
#include "platform/i18n/I18n.h"

#include <QEvent>
#include <QFocusEvent>
#include <QResizeEvent>

namespace {
CPropertyPane* g_pane = nullptr;
}

CPropertyPane* PropertyPane()
{
    return g_pane;
}

// The pane's client: places the grid and follows the pane's visibility.
class CPropertyPane::Body : public QWidget {
public:
    explicit Body(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    CPropertyList* list = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (list)
            list->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (list)
            list->setFocus(event->reason());
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!list)
            return;
        // Shown again: the same selection is rebuilt from fresh rows.
        list->ClearItems();
        list->ResetShown();
        list->Rebuild();
    }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (!list)
            return;
        list->ClearItems();
        list->shownRows().Clear();
    }
};

CPropertyPane::CPropertyPane(QWidget* parent)
    : CDockablePaneEx(i18n_string(QStringLiteral("ids_measurement")), parent)
{
    setObjectName(QStringLiteral("Pane%1").arg(kPaneId));
    m_body = new Body(this);
    m_list = new CPropertyList(m_body);
    m_list->CreateGrid();
    m_body->list = m_list;
    setWidget(m_body);
    g_pane = this;
}

CPropertyPane::~CPropertyPane()
{
    if (g_pane == this)
        g_pane = nullptr;
}

bool CPropertyPane::IsPaneVisible() const
{
    return m_body->isVisible();
}
