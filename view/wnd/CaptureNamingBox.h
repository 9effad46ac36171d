// CCaptureNamingBox: the folder, sub-folder, name format, prefix, file type and sequence start
// under which captures are saved, with an example path; shared by the trigger options page and
// the batch save dialog.
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class CMFCEditBrowseCtrlEx;
class QLineEdit;
class QSpinBox;

// The naming of saved captures as the program holds it.
struct TriggerNaming {
    QString prefix;
    QString extension;      // a label's first word, without the dot
    int32_t nameFormat = 4; // 0..5 time stamps, 6 numbered
    int32_t subfolder = 0;
    QString folder;
};

// What the box starts from, and where a chosen naming goes.
struct CaptureNamingSetup {
    bool astro = false;
    QStringList formats; // the file types offered
    TriggerNaming naming;
    QString target;        // the observation target of the astronomy sub-folders
    QString captureFolder; // below which a relative folder lies
    std::function<QString(int32_t style, uint32_t number)> stem;
    // extensionToo: the format label is taken too (not for unknown formats and DNG).
    std::function<void(const TriggerNaming& naming, bool extensionToo)> storeNaming;
};

// Name formats: six time stamps, then the numbered one.
inline constexpr int32_t NumberedNameFormat = 6;

// The labels of the name formats, in the order of their numbers.
QStringList NameFormatLabels();
// The labels of an edition's sub-folder schemes, in the order of their numbers: none and the
// two date schemes; in the astronomy edition none, the target and six date-and-target schemes.
QStringList SubfolderSchemeLabels(bool astro);
// The file type a stored extension names: the last label that begins with it, the first when
// none does.
int FileTypeIndex(const QStringList& labels, const QString& extension);

// Whether a chosen file type becomes the program's extension: formats the image-file library
// does not know (0) and DNG (17) keep the earlier one, except unknown ones in the astronomy
// edition.
bool NamingTakesExtension(int32_t formatId, bool astro);

class CCaptureNamingBox : public QWidget {
public:
    explicit CCaptureNamingBox(QWidget* parent = nullptr);

    // Fills the lists and fields; the sequence start and its switch come from the caller's
    // profile section.
    void Fill(const CaptureNamingSetup& setup, uint32_t seqStart, bool seqEnabled);
    // Enables the controls when saving; the sequence start only for the numbered format.
    void EnableForSaving(bool saving);
    // The example path as the controls give it; empty when a value is missing (with messages:
    // the user is told about a prefix that cannot be part of a file name).
    QString SamplePath(bool messages);
    void UpdateSample();
    // Reads the controls: the folder made absolute (below the capture folder when relative) and,
    // with checkFolder, made and tested for writing. False after telling the user why, with the
    // focus on the control at fault.
    bool Read(bool checkFolder, TriggerNaming& out);
    // The image-file library's id of the chosen file type.
    int32_t formatId() const;
    bool sequenceEnabled() const;
    uint32_t sequenceStart() const;

    // Refusals and warnings are shown through this (the page's or dialog's own message box).
    std::function<void(const QString& text)> message;

    CMFCEditBrowseCtrlEx* folderEdit() const { return m_folder; }
    QComboBox* subfolderList() const { return m_subfolder; }
    QComboBox* nameFormatList() const { return m_nameFormat; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QComboBox* fileTypeList() const { return m_fileType; }
    QCheckBox* sequenceCheck() const { return m_seqCheck; }
    QSpinBox* sequenceStartEdit() const { return m_seqStart; }
    QLineEdit* sampleEdit() const { return m_sample; }

private:
    void Tell(const QString& text) const;

    CaptureNamingSetup m_setup;
    bool m_ready = false;
    bool m_saving = true;
    CMFCEditBrowseCtrlEx* m_folder;
    QComboBox* m_subfolder;
    QComboBox* m_nameFormat;
    QLineEdit* m_prefix;
    QComboBox* m_fileType;
    QCheckBox* m_seqCheck;
    QSpinBox* m_seqStart;
    QLineEdit* m_sample;
};
