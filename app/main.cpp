// Entry point of orbelund: the application object's start-up, the message loop, shut-down.
#include "app/ScopeApp.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/FileNameText.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    KeepCNumericLocale();
    StartOptions options;
    // Arguments are file names as the system gives them: every byte is kept, also those that
    // are not text, so that such a file is found again by its name.
    options.argv0 = DecodeFileNameQt(QByteArrayView(argv[0]));
    options.applicationDir = QCoreApplication::applicationDirPath();
    for (int i = 1; i < argc; ++i)
        options.arguments << DecodeFileNameQt(QByteArrayView(argv[i]));

    CScopeApp scope(std::move(options));
    // Every fatal start-up road has shown its message; the process ends normally.
    if (scope.InitInstance() != StartResult::Running)
        return 0;
    const int result = app.exec();
    scope.ExitInstance();
    return result;
}
