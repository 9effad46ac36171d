// Entry point of orbelund: the application object's start-up, the message loop, shut-down.
#include "app/ScopeApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    StartOptions options;
    options.argv0 = QString::fromLocal8Bit(argv[0]);
    options.applicationDir = QCoreApplication::applicationDirPath();
    for (int i = 1; i < argc; ++i)
        options.arguments << QString::fromLocal8Bit(argv[i]);

    CScopeApp scope(std::move(options));
    // Every fatal start-up road has shown its message; the process ends normally.
    if (scope.InitInstance() != StartResult::Running)
        return 0;
    const int result = app.exec();
    scope.ExitInstance();
    return result;
}
