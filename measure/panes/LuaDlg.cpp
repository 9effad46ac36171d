// The dialog of a new Lua object.
#include "measure/panes/LuaDlg.h"

#include "measure/layers/MeasurementTypes.h"
#include "measure/props/KindTokens.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/table/CatalogueEdits.h"
#include "measure/table/CatalogueJson.h"
#include "measure/table/CatalogueText.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Collects a column, an object, a value type and a script file, and turns them into a new
// LuaObject. The combo boxes carry their meaning in their item data, which accept decodes into a
// LuaChoice. It then reads the script, checks it and looks for an equal object in the list given
// to the constructor; a failure at any of these steps shows a message and leaves the dialog open.
// That list is held by reference and must outlive the dialog. The finished object is left in
// m_result and is not added to the list here.
QString LuaDlgText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Item data of the combos: a kind or column id, or a guid text with a leading '#'.
QVariant GuidData(const std::string& guid)
{
    return QString(QLatin1Char('#') + QString::fromStdString(guid));
}

// A numeric id such as 5 reads as "5" and so cannot be mistaken for guid text. The guid argument
// is left untouched when the result is false.
bool IsGuidData(const QVariant& v, std::string& guid)
{
    const QString s = v.toString();
    if (!s.startsWith(QLatin1Char('#')))
        return false;
    guid = s.mid(1).toStdString();
    return true;
}

// 4 << 20 is 4,194,304 bytes, or 4 MiB; a script of exactly that size is still accepted.
constexpr qint64 kMaxScriptBytes = 4 << 20;

} // namespace

// The result is an index into the dialog's type box. Column 4 gives 3, for example, and a column
// not listed gives 0.
int32_t PresetFormatForColumn(int32_t column)
{
    switch (column) {
    case 3:
    case 5:
    case 9:
    case 10:
    case 11:
    case 14:
    case 16:
    case 20:
    case 21:
        return 1;
    case 4:
        return 3;
    case 6:
    case 13:
        return 2;
    case 17:
        return 4;
    default:
        return 0;
    }
}

std::optional<QString> CheckLuaChoice(const LuaChoice& c,
                                      const std::vector<std::unique_ptr<LuaObject>>& copy)
{
    // All user columns share the number 0 and differ only by their pointer, so the comparison
    // needs both fields. The same rule fills mtype in accept, and the two must stay alike for
    // duplicates to be found.
    const int32_t mtype = c.userColumn ? 0 : c.column;
    for (const auto& o : copy)
        if (o->mguid == c.typeGuid && o->mtype == mtype && o->rowType == c.row &&
            o->column == c.userColumn)
            return QStringLiteral("ids_sameluaerr");
    return std::nullopt;
}

ScriptRead ReadLuaScriptFile(const QString& path)
{
    ScriptRead r;
    QFile f;
    // A blank path gives the same error as a file that cannot be opened. Spaces around the path
    // are ignored.
    if (path.trimmed().isEmpty() || !OpenFileByName(f, path.trimmed(), QIODevice::ReadOnly)) {
        r.errorKey = QStringLiteral("ids_erropenfile");
        return r;
    }
    // The size is tested before reading, so an oversized file is not loaded into memory.
    if (f.size() == 0 || f.size() > kMaxScriptBytes) {
        r.errorKey = QStringLiteral("ids_errfileformat");
        return r;
    }
    const QByteArray bytes = f.readAll();
    // The explicit length keeps zero bytes inside the file from cutting the text short.
    std::string code(bytes.constData(), size_t(bytes.size()));
    // A byte-order mark is no part of the script.
    if (code.rfind("\xEF\xBB\xBF", 0) == 0)
        code.erase(0, 3);
    try {
        // The converted text is thrown away. The call is made only for the range_error that
        // reports bytes which are not valid UTF-8.
        Utf8ToWstring(code);
    } catch (const std::range_error&) {
        r.errorKey = QStringLiteral("ids_errfileformat");
        return r;
    }
    r.code = std::move(code);
    return r;
}

CLuaDlg::CLuaDlg(const std::vector<std::unique_ptr<LuaObject>>& copy, QWidget* parent)
    : QDialog(parent), m_copy(copy)
{
    setWindowTitle(QStringLiteral("Custom"));
    setObjectName(QStringLiteral("IDD_LUA"));
    auto* form = new QFormLayout;
    m_column = new QComboBox(this);
    SetControlId(m_column, 1152);
    for (const LuaBuiltinColumn& c : kLuaBuiltinColumns)
        m_column->addItem(LuaDlgText(c.captionKey), c.id);
    for (const auto& t : ColumnTypeCatalogue())
        m_column->addItem(t->name, GuidData(t->guid));
    // The box starts without a choice, so OK stays grey until the user picks a column.
    m_column->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Column:"), m_column);
    m_object = new QComboBox(this);
    SetControlId(m_object, 1147);
    for (int32_t k : kLuaObjectMeasureKinds)
        m_object->addItem(GetKindDisplayName(MeasureKind(k)), k);
    for (const auto& t : MeasurementTypeCatalogue())
        m_object->addItem(t->name, GuidData(t->guid));
    // Row types and measurement types both use guid text, so rows get a "row:" prefix: their data
    // reads "#row:..." and accept can tell them apart. Built-in statistic rows are left out.
    for (const auto& r : RowTypeList())
        if (!IsBuiltinStatRowGuid(r->guid))
            m_object->addItem(r->name, GuidData("row:" + r->guid));
    m_object->setCurrentIndex(3);
    form->addRow(QStringLiteral("Object:"), m_object);
    m_type = new QComboBox(this);
    SetControlId(m_type, 1143);
    // The index equals the ValueKind number, which lets accept and the column preset work with the
    // index alone.
    for (int i = 0; i <= 6; ++i)
        m_type->addItem(LuaDlgText(ValueKindDisplayKey(ValueKind(i))), i);
    m_type->setCurrentIndex(0);
    form->addRow(QStringLiteral("Type:"), m_type);
    auto* pathRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    SetControlId(m_path, 1041);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("Code:"), pathRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLuaDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QToolButton::clicked, this, [this] { OnBrowse(); });
    connect(m_path, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // A built-in column suggests its usual type, which the user can still change afterwards. A
    // user column leaves the type as it is.
    connect(m_column, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant data = m_column->itemData(index);
        std::string guid;
        if (index >= 0 && !IsGuidData(data, guid))
            m_type->setCurrentIndex(PresetFormatForColumn(data.toInt()));
        UpdateOk();
    });
    i18n_dialog(this, QStringLiteral("IDD_LUA"));
    UpdateOk();
}

void CLuaDlg::UpdateOk()
{
    m_ok->setEnabled(m_column->currentIndex() >= 0 && !m_path->text().trimmed().isEmpty());
}

void CLuaDlg::OnBrowse()
{
    ChooserRequest request;
    request.kind = ChooserKind::OpenFile;
    request.filter = QStringLiteral("Lua Files (*.lua);;%1 (*)").arg(LuaDlgText("ids_allfiles"));
    request.initial = m_path->text();
    // A cancelled chooser keeps the old path. Setting a new one sends textChanged, which updates
    // the OK button.
    if (const std::optional<ChooserAnswer> answer = RunChooser(this, request))
        m_path->setText(answer->path);
}

void CLuaDlg::accept()
{
    // The OK button is grey in this state, but accept can also be reached by a direct call.
    if (m_column->currentIndex() < 0) {
        m_column->setFocus();
        ShowDialogMessage(this, MsgIcon::Information, LuaDlgText("ids_errnullname"));
        return;
    }
    LuaChoice choice;
    std::string guid;
    const QVariant columnData = m_column->currentData();
    if (IsGuidData(columnData, guid)) {
        choice.column = 0;
        choice.userColumn = FindColumnTypeByGuid(guid);
    } else {
        choice.column = columnData.toInt();
    }
    // The file is read on OK and not when it is chosen, so the object gets the text as it is at
    // this moment.
    const ScriptRead script = ReadLuaScriptFile(m_path->text());
    if (!script.errorKey.isEmpty()) {
        m_path->setFocus();
        ShowDialogMessage(this, MsgIcon::Information, i18n_string(script.errorKey));
        return;
    }
    // The check returns a finished message in UTF-8 and not a translation key, so it is shown as
    // it stands.
    if (const std::optional<std::string> error = CheckLuaScriptTopLevel(script.code)) {
        m_path->setFocus();
        ShowDialogMessage(this, MsgIcon::Information, QString::fromUtf8(error->c_str()));
        return;
    }
    const QVariant objectData = m_object->currentData();
    if (IsGuidData(objectData, guid)) {
        // The '#' is already gone here, so "row:abc" leaves "abc" after the four prefix characters
        // are cut.
        if (guid.rfind("row:", 0) == 0) {
            choice.draw = kLuaDrawRowType;
            const std::string rowGuid = guid.substr(4);
            for (const auto& r : RowTypeList())
                if (r->guid == rowGuid)
                    choice.row = r.get();
        } else {
            choice.draw = kLuaDrawObjects;
            choice.typeGuid = guid;
        }
    } else {
        choice.draw = objectData.toInt();
    }
    // A box without a selection gives -1, which is stored as kind 0.
    choice.format = std::max(0, m_type->currentIndex());
    if (const std::optional<QString> key = CheckLuaChoice(choice, m_copy)) {
        ShowDialogMessage(this, MsgIcon::Information, i18n_string(*key));
        return;
    }
    // The object is built only after every check has passed, so a refused attempt leaves m_result
    // as it was.
    auto o = std::make_unique<LuaObject>();
    o->guid = NewGuidText();
    o->valueKind = choice.format;
    o->code = script.code;
    o->mtype = choice.userColumn ? 0 : choice.column;
    o->column = choice.userColumn;
    o->draw = choice.draw;
    o->mguid = choice.typeGuid;
    o->rowType = choice.row;
    // Stored before the dialog closes, so the result is ready when exec returns to the caller.
    m_result = std::move(o);
    QDialog::accept();
}
