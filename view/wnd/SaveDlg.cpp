// The Save As dialog: file types, the name's extension following the type, format options, replace
// question.
#include "view/wnd/SaveDlg.h"
#include "view/wnd/FitsDlg.h"
#include "imagesave/SaveOptionDefaults.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "view/ViewServices.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

// Runs Qt's own file dialog with the program's rules for names, types and options laid over it.
// The file types go in first through SetFilters, since SetFileNameAndFilter picks the starting
// type from them. Each later change of type passes through OnTypeChange, which sets the format,
// its default options and the name's extension. accept puts the replace question before Qt closes
// the dialog, and chosenPath gives the path with the proposed name's raw bytes put back.
CSaveDlg::CSaveDlg(int32_t bitDepth, const QString& folder, const QString& fileName,
                   QWidget* parent)
    : QFileDialog(parent), m_bitDepth(bitDepth), m_place(folder)
{
    setObjectName(QStringLiteral("IDD_SAVEDLG"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The program's own widgets (the Option button) need the dialog drawn by Qt; the replace
    // question is the program's.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (!folder.isEmpty())
        setDirectory(m_place.shown());
    // The box shows a name as other programs show it: bytes that are not text as U+FFFD.
    m_proposed = fileName;
    m_name = ShownFileName(fileName);
    if (!m_name.isEmpty())
        selectFile(m_name);
    // "fileNameEdit" is the name Qt gives the box in its own dialog. textEdited comes from typing
    // but not from setText, so a text Qt puts in by itself does not reach m_name.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_name = text; });
    // Clicking a folder must not replace the name, so just regular files are taken over.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        if (IsRegularFilePath(path))
            m_name = QFileInfo(path).fileName();
    });

    m_save = DefaultSaveOptions();

    m_option = new QPushButton(i18n_string(QStringLiteral("ids_option")), this);
    m_option->setObjectName(QStringLiteral("OptionButton"));
    // rowCount() is one past the last row, so the button gets a new row under the last column.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_option, grid->rowCount(), grid->columnCount() - 1);
    connect(m_option, &QPushButton::clicked, this, &CSaveDlg::OnOptions);
    connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChange(); });
}

void CSaveDlg::SetFilters(std::vector<FileFilter> filters)
{
    m_filters = std::move(filters);
    // Five types give 4; an empty list gives 0 instead of -1.
    m_matched = std::max(0, int(m_filters.size()) - 1);
    // Kept aside and put back below, in case Qt alters the box while it takes the new filters.
    const QString name = m_name;
    setNameFilters(QtFilterTexts(m_filters));
    setTypedName(name);
}

QString CSaveDlg::typedName() const
{
    return m_name;
}

void CSaveDlg::setTypedName(const QString& name)
{
    m_name = name;
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    else
        selectFile(name);
}

int CSaveDlg::selectedFilterIndex() const
{
    const QStringList texts = nameFilters();
    // A filter that is not found gives -1 + 1 = 0, which callers treat as no type.
    return int(texts.indexOf(selectedNameFilter())) + 1;
}

void CSaveDlg::selectFilterIndex(int index)
{
    const QStringList texts = nameFilters();
    if (index < 1 || index > texts.size())
        return;
    selectNameFilter(texts[index - 1]);
    // Qt emits filterSelected for the user's choice, not for a selection made in code, so the
    // change is handled by hand.
    OnTypeChange();
}

void CSaveDlg::SetFileNameAndFilter(const QString& defaultExtension)
{
    const QString last =
        ViewProfileString(QStringLiteral("titleext"), QStringLiteral("save"), QString());
    const int index = InitialFilterIndex(m_filters, m_matched, typedName(), defaultExtension, last);
    selectFilterIndex(index);
}

void CSaveDlg::OnTypeChange()
{
    const int index = selectedFilterIndex();
    const bool astronomy = TheViewServices().astronomy;
    m_format = FormatOfFilter(m_filters, m_matched, index, astronomy);
    // FITS has its own options dialog; other formats the library's.
    m_option->setEnabled(m_format == FitsFormatId || iopt_bDlg(m_format));
    // Options chosen for the previous type are dropped here, also when the user later returns to
    // it. The FITS choices in m_save stay.
    iopt_get_default(&m_options, m_format);
    // With five types m_matched is 4, so index 5 (all files) stops here and keeps the name and the
    // default suffix as they are.
    if (index < 1 || index > m_matched)
        return;
    const FileFilter& filter = m_filters[size_t(index - 1)];
    const QString name = typedName();
    if (!name.isEmpty())
        setTypedName(NameForFilter(name, filter));
    setDefaultSuffix(FilterExtension(filter));
}

void CSaveDlg::OnOptions()
{
    if (m_format == FitsFormatId) {
        // Per save, with the image's significant bits; compression stays none.
        CFitsDlg dlg(false, m_bitDepth, this);
        if (dlg.exec() == QDialog::Accepted) {
            m_save[3] = dlg.compression();
            m_save[4] = dlg.stretch();
        }
        return;
    }
    // The library's dialog works on a copy, so a cancelled one leaves m_options as it was.
    ImgoraOptions chosen = m_options;
    if (iopt_Dlg(&chosen, m_format, this, 0))
        m_options = chosen;
}

QString CSaveDlg::chosenPath() const
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return QString();
    const QString path = m_place.real(files.front());
    if (!HasRawFileNameBytes(m_proposed))
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    // For "/a/b.fit" slash is 2, giving "/a/" and "b.fit". Without a slash it is -1, and the whole
    // path counts as the name.
    return path.left(slash + 1) + EditedFileName(m_proposed, path.mid(slash + 1));
}

void CSaveDlg::accept()
{
    QString path = chosenPath();
    // An empty path or a folder skips the question and is left to Qt's accept.
    if (!path.isEmpty() && !IsFolderPath(path)) {
        // A name without extension gets the type's.
        if (QFileInfo(path).suffix().isEmpty() && !defaultSuffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix();
        // Asked of the file by its bytes: the one the save would replace.
        if (m_options.bytes[0] == 0 && PathExists(path)) {
            const QString text = i18n_string(QStringLiteral("ids_savedlgreplace"))
                                     .arg(ShownFileName(AbsoluteFilePath(path)));
            // Any answer but Yes returns before the base accept, so the dialog stays open for
            // another name.
            if (ViewMessageBox(text, MsgBox::YesNo | MsgBox::IconExclamation | MsgBox::DefButton2,
                               this) != MsgBox::IdYes)
                return;
        }
    }
    QFileDialog::accept();
}
