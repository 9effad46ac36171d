// The live preview of a dialog that changes the image of an image view: every request filters a
// copy of the image as it was when the dialog opened on a worker, the newest request wins, and
// its result takes the view's image block; OK applies once, Cancel puts the image back.
#pragma once

#include "image/PackedDib.h"
#include "imageops/PreviewWorker.h"

#include <QObject>

#include <functional>
#include <memory>

// What a dialog changes: the view's image pointer (the dialog takes the image afresh from it at
// every use, since a restore replaces the block), the view's redraw, and the view itself as the
// key of its undo history. restore, when given, puts the image of the view's current undo step
// back in place of the undo hooks.
struct PreviewTarget {
    PackedDibPtr* slot = nullptr;
    std::function<void()> refresh;
    const void* view = nullptr;
    std::function<bool()> restore;
};

class LivePreview : public QObject {
public:
    // An operation on an image in place: 0 or more done (the image shows), negative failed
    // (the image as it was shows).
    using Operation = std::function<int(PackedDib* image)>;
    // The same for an operation that may put a new block in the image's place (another bit
    // count, another size).
    using Replacing = std::function<int(PackedDibPtr& image)>;

    LivePreview(PreviewTarget target, QObject* parent = nullptr);
    ~LivePreview() override;

    // Asks for a preview; tag names the values it was made with (the dialog compares it at OK).
    void Request(Operation operation, uint64_t tag);
    void Request(Replacing operation, uint64_t tag);
    // Drops requested previews and puts the image as it was back into the view (through the
    // target's restore or the undo history's when one is installed), then redraws.
    void Restore();
    // OK: applies the operation once to the image as it was. When the view already shows the
    // finished preview of the same tag, that is the result and nothing runs again. Returns the
    // operation's result; on failure the image as it was stays in the view.
    int ApplyFinal(const Operation& operation, uint64_t tag);
    int ApplyFinal(const Replacing& operation, uint64_t tag);

    bool busy() const { return m_worker.Busy(); }
    // The tag of the preview the view shows (0: the image as it was).
    uint64_t shownTag() const { return m_shownTag; }
    const PackedDib* original() const { return m_original.get(); }
    // Waits for the requested preview and shows it (tests and OK).
    void Flush();

    // Called on the UI thread when a preview finished, with its result code (negative:
    // failed, the image as it was shows).
    std::function<void(int status)> onPreviewDone;

private:
    void TakeOutcome();
    void Install(PackedDibPtr image, uint64_t tag);

    PreviewTarget m_target;
    std::shared_ptr<const PackedDib> m_original;
    uint64_t m_shownTag = 0;
    uint64_t m_pendingTag = 0;
    PreviewWorker m_worker;
};
