// CScopeView: reports of the view's image with its measurements, from the default template or a
// template of the report folder.
#include "view/wnd/ScopeView.h"

#include "view/ViewCommands.h"
#include "view/ViewServices.h"

bool CScopeView::OnReportCommand(uint32_t id)
{
    if (id == ViewCmd::CurrentReport) {
        MakeReport({});
        return true;
    }
    if (id < ViewCmd::ReportTemplateFirst || id > ViewCmd::ReportTemplateLast)
        return false;
    // The templates as they are now: a command id beyond them does nothing.
    const ViewServices& s = TheViewServices();
    const QStringList names = s.reportTemplates ? s.reportTemplates() : QStringList();
    const qsizetype index = qsizetype(id - ViewCmd::ReportTemplateFirst);
    if (index < names.size())
        MakeReport(names[index]);
    return true;
}

std::optional<bool> CScopeView::ReportCommandState(uint32_t id) const
{
    if (id != ViewCmd::CurrentReport &&
        (id < ViewCmd::ReportTemplateFirst || id > ViewCmd::ReportTemplateLast))
        return std::nullopt;
    const ViewServices& s = TheViewServices();
    if (!s.createReport)
        return false;
    // A template command without a template (the "none" item) stays off.
    if (id != ViewCmd::CurrentReport && qsizetype(id - ViewCmd::ReportTemplateFirst) >=
                                            (s.reportTemplates ? s.reportTemplates().size() : 0))
        return false;
    // Whatever the deep copy can render, a report can show: a grabbable live frame or the
    // still image.
    return ExportCommandState(ViewCmd::DeepCopy).value_or(false);
}

void CScopeView::MakeReport(const QString& templateName)
{
    const ViewServices& s = TheViewServices();
    if (!s.createReport)
        return;
    // A shape still being drawn is ended first, so the report holds what the window shows.
    if (m_measure.finishTool)
        m_measure.finishTool();
    // The list's values as they are kept: the report waits for those still being computed,
    // and is made anew once they have arrived.
    ReportTable table = CollectMeasurements();
    if (m_measure.reportValuesReady &&
        !m_measure.reportValuesReady(this, [this, templateName] { MakeReport(templateName); }))
        return;
    // The image as it leaves the window, with its measurements drawn in: made behind the
    // report's progress dialog, where a large picture keeps neither the window nor Cancel
    // waiting.
    ReportPictureMaker picture = ExportPictureLater(true);
    if (!picture)
        return;
    ReportData data;
    data.pictureMakers.push_back(std::move(picture));
    data.tables.push_back(std::move(table));
    s.createReport(std::move(data), templateName, this);
}

bool CScopeView::HasMeasurementShapes() const
{
    return m_measure.shapeCount && m_measure.shapeCount() > 0;
}

ReportTable CScopeView::CollectMeasurements() const
{
    return m_measure.reportTable ? m_measure.reportTable() : ReportTable{};
}
