// Style switch over QPalette, the Fusion style and the theme style sheet.
#include "ui/widgets/UiStyleSwitch.h"

#include "platform/win/RegistryProfile.h"
#include "ui/ThemeColors.h"
#include "ui/ThemePalette.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <map>

namespace {

std::map<QObject*, std::function<void()>>& Listeners()
{
    static std::map<QObject*, std::function<void()>> listeners;
    return listeners;
}

} // namespace

void AddThemeListener(QObject* owner, std::function<void()> onThemeChanged)
{
    if (!owner)
        return;
    const bool known = Listeners().count(owner) != 0;
    Listeners()[owner] = std::move(onThemeChanged);
    if (!known)
        QObject::connect(owner, &QObject::destroyed, [owner] { Listeners().erase(owner); });
}

int32_t ApplyUiStyle(int32_t code, const RegistryProfile* profile, QWidget* mainFrame)
{
    code = ClampUiStyle(code);
    if (profile)
        profile->writeInt(QStringLiteral("Settings"), QStringLiteral("UIStyle"), code);

    QPointer<QWidget> frame = mainFrame;
    if (frame)
        frame->setUpdatesEnabled(false);

    SetActiveUiStyle(code);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // One widget style for every code: the codes differ in colours, as the managers do.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) !=
            0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const ThemeColorTable& colors = ActiveThemeColors();
        QApplication::setPalette(ThemePalette(colors));
        app->setStyleSheet(ThemeStyleSheet(colors));
    }

    // Listeners may add or remove listeners while they run: walk a copy.
    const auto listeners = Listeners();
    for (const auto& [owner, listener] : listeners) {
        if (Listeners().count(owner) && listener)
            listener();
    }

    if (frame) {
        frame->setUpdatesEnabled(true);
        frame->update();
    }
    return code;
}
