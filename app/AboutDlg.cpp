// The About dialog and the texts it shows.
#include "app/AboutDlg.h"

#include "app/OemConfig.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DragSource.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Where the link points when the OEM file names no address of its own.
const QString kDefaultLink = QStringLiteral("https://corvane.example/");

// Keys are plain ASCII names, so reading them as Latin-1 loses nothing.
QString AboutDlgText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The match is exact and case-sensitive: "r" and "tm" give a sign, while "R", an empty mark or
// anything else gives an empty string, which leaves no trace in the title.
QString MarkText(const QString& mark)
{
    if (mark == QLatin1String("r"))
        return AboutDlgText("ids_rchar");
    if (mark == QLatin1String("tm"))
        return AboutDlgText("ids_tmchar");
    return {};
}

// Control ids of the labels, kept as their object names so tests and the clipboard find them.
constexpr int IdTitle = 1141, IdBuild = 1177, IdVersion = 1192, IdCompatible = 1202,
              IdCopyright = 1182, IdLink = 1138, IdTel = 1055, IdEmail = 1327;

} // namespace

AboutInputs MakeAboutInputs(const OemConfig& oem, const QString& product, const QString& company,
                            const QString& version, const QString& language)
{
    AboutInputs in;
    in.product = product;
    in.company = company;
    in.appDisplay = oem.appDisplay;
    in.productMark = oem.appTrademark;
    in.companyMark = oem.companyTrademark;
    // Only an empty address falls back to the default. A "0" is kept as it is, because
    // MakeAboutTexts reads it as the order to hide the link.
    in.url = oem.url.isEmpty() ? kDefaultLink : oem.url;
    // This must follow the line above, since the text falls back to the address already resolved
    // there. With both OEM entries empty, the default address serves as text and target.
    in.display = oem.display.isEmpty() ? in.url : oem.display;
    in.tel = oem.tel;
    in.email = oem.email;
    in.showCompanyOnMainWindow = oem.showCompanyOnMainWindow;
    in.showAppDisplayOnMainWindow = oem.showAppDisplayOnMainWindow;
    in.language = language;
    in.version = version;
    // The compiler fills in date and time when it compiles this source, so a build that does not
    // recompile it keeps the earlier stamp.
    in.buildDate = QStringLiteral(__DATE__);
    in.buildTime = QStringLiteral(__TIME__);
    return in;
}

// The title is chosen in order: the OEM display name alone, then the product alone, then company
// and product, each with its mark. Company "North" with product "North View" gives "North View"
// plus the product mark, and the company mark is dropped. An empty company takes the same branch,
// because every string contains the empty one.
AboutTexts MakeAboutTexts(const AboutInputs& in)
{
    AboutTexts t;
    // Passing all the values in one arg call fills the places in a single pass, so a percent sign
    // inside a translated text is not taken for a placeholder.
    t.build =
        QStringLiteral("%1: %2 %3").arg(AboutDlgText("ids_built"), in.buildDate, in.buildTime);

    // A company named after its product (or the reverse) is not repeated in the title.
    if (!in.appDisplay.isEmpty())
        t.title = in.appDisplay;
    else if (in.company.contains(in.product) || in.product.contains(in.company))
        t.title = in.product + MarkText(in.productMark);
    else
        t.title =
            QStringLiteral("%1%2 %3%4")
                .arg(in.company, MarkText(in.companyMark), in.product, MarkText(in.productMark));

    const QString about = AboutDlgText("ids_about");
    // The flag swaps the word order of the caption that names the company: "company product about"
    // instead of "about company product".
    const bool aboutLast = in.language == QLatin1String("ja");
    if (in.showAppDisplayOnMainWindow && !in.appDisplay.isEmpty())
        t.caption = QStringLiteral("%1 %2").arg(about, in.appDisplay);
    else if (in.showCompanyOnMainWindow)
        t.caption = aboutLast ? QStringLiteral("%1 %2 %3").arg(in.company, in.product, about)
                              : QStringLiteral("%1 %2 %3").arg(about, in.company, in.product);
    else
        t.caption = QStringLiteral("%1 %2").arg(about, in.product);

    // A "0" in either field hides the link. Text and address then stay empty, so
    // AboutClipboardText skips the link line too.
    t.linkVisible = in.display != QLatin1String("0") && in.url != QLatin1String("0");
    if (t.linkVisible) {
        t.linkText = in.display;
        t.linkUrl = in.url;
    }

    t.version = QStringLiteral("%1: %2, %3")
                    .arg(AboutDlgText("ids_version"), QStringLiteral("x64"), in.version);
    t.compatible = QStringLiteral("%1: Linux").arg(AboutDlgText("ids_compatible"));
    t.copyright = QStringLiteral("Copyright \u00A9 2024\u20132026 %1").arg(in.company);

    // The contact lines come as a pair: with only a telephone number or only an e-mail address,
    // neither is shown.
    t.contactsVisible = !in.tel.isEmpty() && !in.email.isEmpty();
    if (t.contactsVisible) {
        t.tel = QStringLiteral("%1: %2").arg(AboutDlgText("ids_tel"), in.tel);
        t.email = QStringLiteral("%1: %2").arg(AboutDlgText("ids_email"), in.email);
    }
    return t;
}

QString AboutClipboardText(const AboutTexts& t)
{
    QString text;
    // The list holds pointers, so the loop reads the strings in place without copying them. The
    // last line gets its CR LF as well.
    for (const QString* line : {&t.title, &t.copyright, &t.version, &t.build, &t.linkText})
        if (!line->isEmpty())
            text += *line + QStringLiteral("\r\n");
    return text;
}

// The texts are copied into m_texts because Ctrl+C needs them long after the caller's object may
// be gone. Whatever the upgrade callback refers to must live as long as the dialog.
CAboutDlg::CAboutDlg(const AboutTexts& texts, std::function<bool()> upgradeReady,
                     std::function<void()> upgrade, QWidget* parent)
    : QDialog(parent), m_texts(texts), m_upgrade(nullptr)
{
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(texts.caption);
    auto* layout = new QVBoxLayout(this);
    // Labels appear in the order of the calls. Each is owned by the dialog and carries its decimal
    // id as object name, which is how label() finds it.
    auto addLabel = [&](int id, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::number(id));
        layout->addWidget(label);
        return label;
    };
    QLabel* title = addLabel(IdTitle, texts.title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    addLabel(IdBuild, texts.build);
    addLabel(IdVersion, texts.version);
    addLabel(IdCompatible, texts.compatible);
    addLabel(IdCopyright, texts.copyright);
    // Without both contact lines the link takes their place and the dialog is shorter: the
    // layout closes the gap when they are left out.
    if (texts.contactsVisible) {
        addLabel(IdTel, texts.tel);
        addLabel(IdEmail, texts.email);
    }
    if (texts.linkVisible) {
        QLabel* link = addLabel(IdLink, QString());
        if (texts.linkUrl.isEmpty()) {
            link->setText(texts.linkText.toHtmlEscaped());
        } else {
            // Both parts are escaped, so a quote in the address cannot end the attribute and an
            // angle bracket in the text cannot start a tag.
            link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(texts.linkUrl.toHtmlEscaped(), texts.linkText.toHtmlEscaped()));
            link->setTextInteractionFlags(Qt::TextBrowserInteraction);
            // The label opens the address itself through the desktop, so no linkActivated handler
            // is needed.
            link->setOpenExternalLinks(true);
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_upgrade = buttons->addButton(AboutDlgText("ids_upgrade"), QDialogButtonBox::ActionRole);
    m_upgrade->setObjectName(QStringLiteral("1092"));
    // Readiness is asked once, while the dialog is built. A missing callback counts as not ready
    // and hides the button.
    m_upgrade->setVisible(upgradeReady && upgradeReady());
    // The dialog stays open: the setup runs beside the program.
    connect(m_upgrade, &QPushButton::clicked, this, [upgrade] {
        if (upgrade)
            upgrade();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Returns null for a line that was left out, such as the link or the contacts, so test the result
// before use.
QLabel* CAboutDlg::label(int id) const
{
    return findChild<QLabel*>(QString::number(id));
}

void CAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // Testing the modifier bit lets Ctrl+Shift+C copy too. Other keys go on to QDialog, which
    // keeps Escape and Enter working.
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        SetClipboardText(AboutClipboardText(m_texts));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
