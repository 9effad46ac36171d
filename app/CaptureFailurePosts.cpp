// The capture save queue's failures posted to the window that tells the user.
#include "app/CaptureFailurePosts.h"

#include "app/MessageIds.h"
#include "platform/win/MessageBlock.h"
#include "platform/win/WindowMessages.h"

#include <QStringList>

// Fills both failure hooks with lambdas that pack their texts into a message block and post it to
// the window, whose handle they hold by value.
void PostCaptureFailuresTo(CaptureSaveQueue::Hooks& hooks, WindowHandle window)
{
    hooks.failed = [window](const QString& path, const QString& reason) {
        PostMessage(window, Msg::CaptureSaveFailed, 0,
                    MakeMessageBlock<QStringList>(QStringList{path, reason}));
    };
    hooks.seriesFailed = [window](uint32_t series, const QString& path, const QString& reason,
                                  uint32_t saved) {
        // The series number is the message parameter; the saved count travels as the third string.
        PostMessage(window, Msg::CaptureSeriesFailed, series,
                    MakeMessageBlock<QStringList>(
                        QStringList{path, reason, QString::number(saved)}));
    };
}
