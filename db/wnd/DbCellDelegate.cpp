// The browser's in-place editors.
#include "db/wnd/DbCellDelegate.h"

#include "db/Db.h"
#include "db/DbFieldFormat.h"
#include "db/wnd/DbInsertDlg.h"
#include "db/wnd/DbRecordModel.h"
#include "platform/i18n/I18n.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

// Edits browser cells in place with a widget suited to the column's kind. The view asks
// createEditor for the widget, setEditorData fills it from the cell's displayed text, and
// setModelData hands a typed value back to the model if the text has changed. The later two
// recognise the editor by its widget class, so a new editor type needs a branch in both.
DbCellDelegate::DbCellDelegate(CDb& db, DbRecordModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_db(db), m_model(model)
{
}

QWidget* DbCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const
{
    // The view's column number is mapped to an index into the database's columns. Columns before
    // DbFirstUserColumn get no editor, which leaves them read-only here.
    const int32_t c = m_model.columnAt(index.column());
    if (c < DbFirstUserColumn)
        return nullptr;
    const DbColumn& column = m_db.columns[size_t(c)];
    switch (column.kind) {
    case DbValueKind::Timestamp:
    case DbValueKind::Date: {
        auto* e = new QDateTimeEdit(parent);
        e->setDisplayFormat(column.kind == DbValueKind::Timestamp
                                ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                : QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    }
    case DbValueKind::Bit: {
        auto* e = new QComboBox(parent);
        // The true or false value travels as item data, since the visible text is translated.
        e->addItem(i18n_string(QStringLiteral("ids_true")), true);
        e->addItem(i18n_string(QStringLiteral("ids_false")), false);
        return e;
    }
    case DbValueKind::Image:
        return nullptr;
    default:
        break;
    }
    const QStringList list = IsDbListCapableKind(column.kind)
                                 ? ShownDbNumberTexts(column.kind, ParseDbValueList(column.valueList))
                                 : QStringList();
    if (!list.isEmpty()) {
        auto* e = new QComboBox(parent);
        e->addItems(list);
        // An enumerated column accepts just its listed values; otherwise the list is a set of
        // suggestions and other text can be typed.
        e->setEditable(!column.enumerated);
        return e;
    }
    return new QLineEdit(parent);
}

void DbCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const int32_t c = m_model.columnAt(index.column());
    if (auto* e = qobject_cast<QDateTimeEdit*>(editor)) {
        const bool withTime = c >= 0 && m_db.columns[size_t(c)].kind == DbValueKind::Timestamp;
        QDateTime t = QDateTime::fromString(text, DbPickerFormat(DbDateLayout(), withTime));
        // A date column whose text did not parse is tried again as a plain date; QDateTime turns
        // the missing time into midnight. Text that still gives no valid date, such as an empty
        // cell, starts the editor at the current moment.
        if (!withTime && !t.isValid())
            t = QDateTime(QDate::fromString(text, DbPickerFormat(DbDateLayout(), false)), QTime());
        e->setDateTime(t.isValid() ? t : QDateTime::currentDateTime());
        return;
    }
    if (auto* e = qobject_cast<QComboBox*>(editor)) {
        const int found = e->findText(text);
        if (found >= 0)
            e->setCurrentIndex(found);
        else if (e->isEditable())
            e->setEditText(text);
        else
            e->setCurrentIndex(-1);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        e->setText(text);
}

void DbCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const
{
    const int32_t c = m_model.columnAt(index.column());
    if (c < DbFirstUserColumn)
        return;
    const DbValueKind kind = m_db.columns[size_t(c)].kind;
    QVariant value;
    QString shown;
    if (auto* e = qobject_cast<QDateTimeEdit*>(editor)) {
        // The model gets a typed value, while the shown text is formatted for the comparison with
        // the cell's display text below.
        value = kind == DbValueKind::Date ? QVariant(e->date()) : QVariant(e->dateTime());
        shown =
            kind == DbValueKind::Date ? FormatOleDate(e->date()) : FormatOleDateTime(e->dateTime());
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
        if (e->currentIndex() < 0 && !e->isEditable())
            return;
        value = kind == DbValueKind::Bit ? QVariant(e->currentData().toBool())
                                         : QVariant(e->currentText());
        shown = e->currentText();
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        value = e->text();
        shown = e->text();
    }
    // An unchanged value is not written again.
    if (shown == index.data(Qt::DisplayRole).toString())
        return;
    model->setData(index, value, Qt::EditRole);
}
