// CDbFrame: Copy of the selected records and reports of a record's images.
#include "db/wnd/DbFrame.h"

#include "db/Db.h"
#include "db/DbImageBlob.h"
#include "db/DbRecordCopy.h"
#include "db/DbUi.h"
#include "db/wnd/DbFrameIds.h"
#include "db/wnd/DbRecordModel.h"
#include "platform/i18n/I18n.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

namespace {

// Turns the grid's selected rows into clipboard text or a report, and fills the record part of the
// context menu. Copying takes the display texts from the model, while a report reads the stored
// image bytes from the database and hands them to the createReport hook. The report items of the
// menu go through OnCommand and OnUpdateCommand by id, whereas Copy calls its method directly.
QString FrameRecordsTr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

QString CDbFrame::selectedRecordsText() const
{
    // The columns as the user sees them: shown ones only, in the header's order.
    const QHeaderView* header = m_list->horizontalHeader();
    std::vector<int> sections;
    QStringList headers;
    for (int v = 0; v < header->count(); ++v) {
        // The loop runs over visual positions, but the model is addressed by logical ones. With
        // logical column 3 dragged to the front, v = 0 gives 3, so its header and cells come first
        // in the text.
        const int logical = header->logicalIndex(v);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        sections.push_back(logical);
        headers << m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    std::vector<QStringList> rows;
    for (int r : selectedRows()) {
        QStringList cells;
        for (int s : sections)
            cells << m_model->data(m_model->index(r, s), Qt::DisplayRole).toString();
        rows.push_back(cells);
    }
    return DbRecordsAsText(headers, rows);
}

void CDbFrame::copyRecords()
{
    if (!m_list->selectionModel()->hasSelection())
        return;
    QApplication::clipboard()->setText(selectedRecordsText());
}

bool CDbFrame::canMakeReport() const
{
    const std::vector<int> rows = selectedRows();
    // The size test must stay before front(), which is undefined on an empty selection.
    return m_hooks.createReport && rows.size() == 1 &&
           !m_model->recordImages(rows.front()).isEmpty();
}

void CDbFrame::makeReport(const QString& templateName)
{
    if (!canMakeReport())
        return;
    std::vector<DbStoredFile> files;
    {
        // The inner block ends the wait object's life before the report hook or the message box
        // runs.
        DbWaitCursor wait;
        const QString ids = m_model->recordImages(selectedRows().front());
        // The ids are parted by semicolons, and empty parts are dropped: "a;;b;" gives a and b.
        for (const QString& id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            DbImageBlob blob;
            blob.id = id;
            ReadDbBlob(m_db, blob);
            // An image without data is left out. The bytes are copied because the blob is
            // destroyed at the end of each pass.
            if (blob.hasData())
                files.push_back({blob.fileName.isEmpty() ? id : blob.fileName,
                                 QByteArray(reinterpret_cast<const char*>(blob.data.get()),
                                            qsizetype(blob.size))});
        }
    }
    // The hook is not called with an empty list; that case and a refusal by the hook end in the
    // same message.
    if (files.empty() || !m_hooks.createReport(std::move(files), templateName))
        ShowDbMessage(FrameRecordsTr("ids_erropenfile"));
}

void CDbFrame::addRecordItems(QMenu& menu)
{
    QMenu* report = menu.addMenu(FrameRecordsTr("ids_menu_dbreport"));
    QAction* current = report->addAction(QStringLiteral("Current &Report..."));
    current->setEnabled(OnUpdateCommand(DbFrameId::CurrentReport).value_or(false));
    connect(current, &QAction::triggered, this, [this] { OnCommand(DbFrameId::CurrentReport); });
    const QStringList names = m_hooks.reportTemplates ? m_hooks.reportTemplates() : QStringList();
    if (!names.isEmpty())
        report->addSeparator();
    // The ids run from 30650 to 30681, so at most 32 templates get an item and later names are
    // left out.
    for (qsizetype i = 0; i < names.size() && i <= qsizetype(DbFrameId::ReportTemplateLast -
                                                             DbFrameId::ReportTemplateFirst);
         ++i) {
        // A name's ampersands show as themselves, not as mnemonics.
        QString text = names[i];
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const uint32_t id = DbFrameId::ReportTemplateFirst + uint32_t(i);
        QAction* a = report->addAction(text);
        a->setEnabled(OnUpdateCommand(id).value_or(false));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    QAction* copy = menu.addAction(FrameRecordsTr("ids_menu_dbcopy"));
    copy->setEnabled(m_list->selectionModel()->hasSelection());
    connect(copy, &QAction::triggered, this, [this] { copyRecords(); });
}
