// CThumbnailView: reports of the selected still images, in the order they were selected, from
// the default template or from one template of the report folder.
#include "browser/wnd/ThumbnailView.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/ExportOptionsDlg.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QMenu>

#include <cstdlib>

namespace {

bool IsTemplateCommand(uint32_t id)
{
    return id >= ThumbCmd::ReportTemplateFirst && id <= ThumbCmd::ReportTemplateLast;
}

QStringList TemplateNames()
{
    const ViewServices& s = TheViewServices();
    return s.reportTemplates ? s.reportTemplates() : QStringList();
}

} // namespace

std::vector<CScopeView*> CThumbnailView::ReportViews() const
{
    std::vector<CScopeView*> out;
    for (CScopeView* view : SelectedViews(true))
        if (view->kind() != ViewLive && view->kind() != ViewPlayback && view->image())
            out.push_back(view);
    return out;
}

std::optional<bool> CThumbnailView::ReportCommandState(uint32_t id) const
{
    if (id != ThumbCmd::CurrentReport && !IsTemplateCommand(id))
        return std::nullopt;
    if (!TheViewServices().createReport || ReportViews().empty())
        return false;
    // The "none" item of an empty template list stays off.
    return id == ThumbCmd::CurrentReport ||
           qsizetype(id - ThumbCmd::ReportTemplateFirst) < TemplateNames().size();
}

bool CThumbnailView::OnReportCommand(uint32_t id)
{
    if (id == ThumbCmd::CurrentReport) {
        MakeReport({});
        return true;
    }
    if (!IsTemplateCommand(id))
        return false;
    // The templates as they are now: an id beyond them does nothing.
    const QStringList names = TemplateNames();
    const qsizetype index = qsizetype(id - ThumbCmd::ReportTemplateFirst);
    if (index < names.size())
        MakeReport(names[index]);
    return true;
}

void CThumbnailView::MakeReport(const QString& templateName)
{
    const ViewServices& s = TheViewServices();
    if (!s.createReport)
        return;
    const std::vector<CScopeView*> views = ReportViews();
    int32_t withShapes = 0;
    int32_t height = 0;
    for (CScopeView* view : views) {
        if (view->HasMeasurementShapes())
            ++withShapes;
        if (height <= 0)
            height = std::abs(view->image()->header.biHeight);
    }
    if (height <= 0)
        return;
    // One question of text size and weight for all images, sized by the first; only when some
    // image has measurements to draw.
    CExportOptionsDlg options(height, s.profile, this);
    const bool ask = withShapes > 0 && ViewProfileInt(QStringLiteral("ExportOptions"),
                                                      QStringLiteral("ShowDlg"), 1) != 0;
    if (ask && options.exec() != QDialog::Accepted)
        return;
    ReportData data;
    // The pictures are made behind the report's progress dialog, where large ones keep
    // neither the window nor Cancel waiting.
    for (CScopeView* view : views) {
        ReportPictureMaker picture =
            ask ? view->OverlaysPictureLater(nullptr, options.effectiveSize(), options.weight())
                : view->ExportPictureLater(false);
        if (!picture)
            continue;
        data.pictureMakers.push_back(std::move(picture));
        data.tables.push_back(view->CollectMeasurements());
    }
    if (data.pictureMakers.empty())
        return;
    s.createReport(std::move(data), templateName, this);
}

void CThumbnailView::AddReportItems(QMenu& menu)
{
    QAction* current = menu.addAction(QStringLiteral("Current &Report..."));
    current->setEnabled(OnUpdateCommand(ThumbCmd::CurrentReport).value_or(false));
    connect(current, &QAction::triggered, this, [this] { OnCommand(ThumbCmd::CurrentReport); });
    QMenu* templates = menu.addMenu(i18n_string(QStringLiteral("ids_menu_reporttemplates")));
    const QStringList names = TemplateNames();
    if (names.isEmpty()) {
        templates->addAction(i18n_string(QStringLiteral("ids_none")))->setEnabled(false);
        return;
    }
    for (qsizetype i = 0; i < names.size() && i <= qsizetype(ThumbCmd::ReportTemplateLast -
                                                             ThumbCmd::ReportTemplateFirst);
         ++i) {
        // A name's ampersands show as themselves, not as mnemonics.
        QString text = names[i];
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const uint32_t id = ThumbCmd::ReportTemplateFirst + uint32_t(i);
        QAction* a = templates->addAction(text);
        a->setEnabled(OnUpdateCommand(id).value_or(false));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}
