// The set-up the image operations' dialog tests share: one QApplication, English texts, the
// image operations' key in a temporary registry, message boxes caught, and a stand-in for the
// image view (its image pointer, its redraws and its undo history through the undo hooks).
#pragma once

#include "image/PackedDib.h"
#include "imageops/ImageOpsHooks.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/LivePreview.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class DialogApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Every test file of the program registers this set-up; the first makes the application.
        if (!QCoreApplication::instance()) {
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
            KeepCNumericLocale();
        }
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[24] = "imageops_wnd_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

inline void Drain()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline bool SameDib(const PackedDib* a, const PackedDib* b)
{
    return a && b && DibTotalSize(a) == DibTotalSize(b) &&
           std::memcmp(a, b, size_t(DibTotalSize(a))) == 0;
}

// The image view as the dialogs see it: its image pointer, a redraw counter and an undo
// history of whole images (step 0 the image as opened).
struct FakeView {
    PackedDibPtr image;
    int refreshes = 0;
    std::vector<PackedDibPtr> steps;
    std::vector<QString> labels;
    int current = 0;

    explicit FakeView(PackedDibPtr opened) : image(std::move(opened))
    {
        steps.push_back(CopyDib(image.get()));
        labels.push_back(QStringLiteral("open"));
        UndoHooks& hooks = TheUndoHooks();
        hooks.push = [this](const void* view, const QString& label, const PackedDib* data) {
            if (view != this)
                return false;
            steps.resize(size_t(current) + 1);
            labels.resize(size_t(current) + 1);
            steps.push_back(CopyDib(data));
            labels.push_back(label);
            current = int(steps.size()) - 1;
            return true;
        };
        hooks.drop = [this](const void* view) {
            if (view != this || steps.size() < 2)
                return;
            const bool wasCurrent = current == int(steps.size()) - 1;
            steps.pop_back();
            labels.pop_back();
            if (wasCurrent) {
                current = int(steps.size()) - 1;
                image = CopyDib(steps.back().get());
            }
        };
        hooks.restore = [this](const void* view) {
            if (view != this)
                return false;
            image = CopyDib(steps[size_t(current)].get());
            return true;
        };
    }
    ~FakeView() { TheUndoHooks() = UndoHooks{}; }
    PreviewTarget target()
    {
        return PreviewTarget{&image, [this] { ++refreshes; }, this, {}};
    }
};

// A registry in a temporary folder holding the image operations' key; message boxes caught.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        OpenImageOpsKey(*store, QStringLiteral("Corvane"), QStringLiteral("Orbelund"));
        SetKernelFileFolder(dir.path());
        SetDialogMessageHook([this](MsgIcon icon, const QString& text) {
            messages.push_back(text);
            icons.push_back(icon);
            return answer;
        });
    }
    void TearDown() override
    {
        SetDialogMessageHook({});
        SetKernelFileFolder(QString());
        CloseImageOpsKey();
        Drain();
    }
    // Runs work once the modal dialog of type T is up, then whatever exec returns.
    template <class T, class Work> static void WhenShown(Work work)
    {
        QTimer::singleShot(0, [work] {
            auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            work(*dialog);
        });
    }
    static QString Tr(const char* key) { return i18n_string(QString::fromLatin1(key)); }

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::vector<QString> messages;
    std::vector<MsgIcon> icons;
    bool answer = true;
};
