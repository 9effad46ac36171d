// The widget gallery: shows every shared control and dialog; with --screenshots <folder> it
// writes a picture of each page and dialog in the Windows and the dark style and exits.
#include "GallerySamples.h"
#include "GalleryWindow.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/UiStyleSwitch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

// Runs the gallery either as an interactive window or as a batch job that saves pictures. main
// reads the options, sets up language, screen DPI and the sample pages, then hands over to
// Screenshots or to the event loop. Screenshots never enters that loop, so Save calls Settle
// before each grab: its five rounds of event processing give layout and painting a chance to
// finish, including events posted while earlier ones were handled.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool Save(QWidget* w, const QDir& dir, const QString& name)
{
    Settle();
    const bool ok = w->grab().save(dir.filePath(name + QStringLiteral(".png")));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(dir.filePath(name + ".png")));
    return ok;
}

// Returns the process exit code: 0 if every picture was written, 1 if at least one failed.
int Screenshots(const QString& folder)
{
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    bool ok = true;
    for (int style : {0, 4}) {
        // The style is set before the window exists, and each style gets a new window, so nothing
        // built under the previous style is carried over.
        ApplyUiStyle(style, nullptr, nullptr);
        const QString prefix = QStringLiteral("style%1-").arg(style);
        GalleryWindow window;
        window.show();
        for (int tab = 0; tab < window.tabs()->count(); ++tab) {
            window.tabs()->setCurrentIndex(tab);
            // The &= does not short-circuit, so one failed picture does not stop the rest. A tab
            // called "Tree View" in style 4 becomes style4-tree-view.png.
            ok &= Save(&window, dir,
                       prefix + window.tabs()->tabText(tab).toLower().replace(' ', '-'));
        }
        window.tabs()->setCurrentIndex(0);
        if (QWidget* popup = window.OpenSamplePopup()) {
            ok &= Save(popup, dir, prefix + QStringLiteral("colour-popup"));
            popup->close();
        }
        for (const GalleryDialog& d : window.dialogs()) {
            // The unique_ptr deletes the dialog at the end of each round, before its parent window
            // goes, so the parent never deletes it a second time.
            std::unique_ptr<QWidget> dialog = d.make(&window);
            dialog->show();
            ok &= Save(dialog.get(), dir, prefix + QStringLiteral("dialog-") + d.name);
            dialog->hide();
        }
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KeepCNumericLocale();
    QApplication::setApplicationName(QStringLiteral("Widget gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption style(QStringLiteral("style"), QStringLiteral("UI style code 0..10"),
                                   QStringLiteral("code"), QStringLiteral("0"));
    const QCommandLineOption shots(QStringLiteral("screenshots"),
                                   QStringLiteral("Write screenshots into <folder> and exit"),
                                   QStringLiteral("folder"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("Language code"),
                                  QStringLiteral("code"), QStringLiteral("en"));
    parser.addOptions({style, shots, lang});
    // Exits the process itself after --help or an unknown option.
    parser.process(app);

    // The folder is found relative to the executable, so the working directory does not matter.
    i18n_init(QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("../i18n")),
              parser.value(lang));
    InitScreenDpi();
    RegisterSamplePreferencePages();
    if (parser.isSet(shots))
        return Screenshots(parser.value(shots));

    // Text that is not a number gives 0, the same style as the default.
    ApplyUiStyle(parser.value(style).toInt(), nullptr, nullptr);
    GalleryWindow window;
    window.show();
    return app.exec();
}
