// A page of the filter sheet: its settings traffic with the registry, its numeric boxes and the
// filter Apply runs for it.
#pragma once

#include "image/PackedDib.h"
#include "imageops/FilterSettings.h"

#include <QString>
#include <QWidget>

#include <functional>

#include <vector>

class CFilterPreviewBox;
class CNumberBox;
class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QRadioButton;

// What a page asks of its sheet.
class FilterPageHost {
public:
    virtual ~FilterPageHost() = default;
    // The view's image as it is now (null when there is none).
    virtual const PackedDib* image() const = 0;
    // A command reached a page: Apply is enabled again.
    virtual void SetModified() = 0;
};

class CFilterPage : public QWidget {
public:
    FilterPageIndex index() const { return m_index; }
    // The tab caption (a localised text) and the undo label of its filter.
    QString caption() const;
    QString undoLabel() const;
    CFilterPreviewBox* previewBox() const { return m_preview; }

    // Activation: preview origin (0, 0), the page recorded as the sheet's current one, control
    // states, settings shown; the first activation builds what the page needs first.
    void OnSetActive();
    // Leaving the page (and Apply, and OK): the controls' values are checked and written;
    // false, with the message of the first box out of range, keeps the page.
    bool OnKillActive();
    // Closing the sheet: the controls' values, as far as they are numbers, are written.
    void OnClose();
    // The page's filter as Apply runs it now, holding copies of the settings it reads (so a
    // preview runs it on a worker): in place, 1 when it ran and changed the image.
    using Filter = std::function<int(PackedDib* image)>;
    virtual Filter FilterNow() const = 0;
    int ApplyFilter(PackedDib* image) const { return FilterNow()(image); }

protected:
    CFilterPage(FilterPageHost& host, FilterPageIndex index, const char* captionKey,
                const char* labelKey, QWidget* parent);
    // Reads the controls into the settings; with check, every numeric box is checked in turn
    // (false at the first one out of range); without, boxes that hold no number keep the value.
    virtual bool TakeControls(bool check) = 0;
    virtual void ShowSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual void UpdateControlStates() {}
    // Once, before the first activation.
    virtual void Initialise() {}
    // Whether a change made in the page writes its values at once (the preview pages).
    virtual bool SavesOnChange() const { return true; }

    // A change made in the page: the controls into the settings, the values written, the
    // preview made again.
    void Changed();
    CNumberBox* AddNumberBox(int32_t min, int32_t max);
    // One radio button a value in a group box, in a column; clicks call Changed (and the
    // control states when states is set) after marking the page modified.
    QGroupBox* RadioGroup(const QString& title, const std::vector<const char*>& texts,
                          QButtonGroup*& group, bool states);
    void MakePreview(QWidget* parent);
    // A number box's value when it holds one.
    static int32_t BoxValue(const CNumberBox* box, int32_t fallback);
    static void ShowBox(CNumberBox* box, int32_t value);
    static void SetChecked(QButtonGroup* group, int id);

    FilterPageHost& m_host;
    CFilterPreviewBox* m_preview = nullptr;

private:
    FilterPageIndex m_index;
    const char* m_captionKey;
    const char* m_labelKey;
    bool m_initialised = false;
};
