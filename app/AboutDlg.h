// The Help menu's About dialog: product title, build, version, copyright, web link and contact
// lines from the OEM file, and the button that installs a downloaded update.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

struct OemConfig;
class QLabel;
class QPushButton;

// What the About dialog needs to know, gathered by the application.
struct AboutInputs {
    QString product;     // "app"
    QString company;     // "company"
    QString appDisplay;  // "appdisplay"
    QString productMark; // "apptmr": "r", "tm" or anything else
    QString companyMark; // "companytmr"
    QString url;         // link target; "0" hides the link
    QString display;     // link text; "0" hides the link
    QString tel;
    QString email;
    bool showCompanyOnMainWindow = false;
    bool showAppDisplayOnMainWindow = false;
    QString language;  // current language key ("ja" puts "About" last)
    QString version;   // the application's version text
    QString buildDate; // the compiler's date and time of the build
    QString buildTime;
};
AboutInputs MakeAboutInputs(const OemConfig& oem, const QString& product, const QString& company,
                            const QString& version, const QString& language);

// The dialog's texts, each as the dialog shows it.
struct AboutTexts {
    QString caption;
    QString title;
    QString build;
    QString version;
    QString compatible;
    QString copyright;
    bool linkVisible = false;
    QString linkText;
    QString linkUrl; // empty: the link shows its text only
    bool contactsVisible = false;
    QString tel;
    QString email;
};
AboutTexts MakeAboutTexts(const AboutInputs& in);

// What Ctrl+C copies: title, copyright, version, build and link text, each non-empty one
// followed by CR LF.
QString AboutClipboardText(const AboutTexts& texts);

class CAboutDlg : public QDialog {
public:
    // upgradeReady tells whether a verified downloaded setup waits; upgrade starts it.
    CAboutDlg(const AboutTexts& texts, std::function<bool()> upgradeReady,
              std::function<void()> upgrade, QWidget* parent = nullptr);

    QLabel* label(int id) const;
    QPushButton* upgradeButton() const { return m_upgrade; }
    const AboutTexts& texts() const { return m_texts; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AboutTexts m_texts;
    QPushButton* m_upgrade;
};
